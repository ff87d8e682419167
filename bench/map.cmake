# SPDX-License-Identifier: GPL-3.0-or-later
# The map of paths: whole-process runs of zentrav-cli map to SVG and PNG.
add_executable(map_bench map_bench.cpp)
target_compile_definitions(map_bench PRIVATE ZENTRAV_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(map_bench zentrav-cli)
if(ZENTRAV_GUI)
  add_dependencies(map_bench zentrav-png)
endif()
if(ZENTRAV_GUI AND TARGET zentrav_x11_test_support)
  # The pocket panel: the drawing made and painted, a redraw, on the offscreen platform; and the
  # resident memory of the real program with the panel open, under a private Xvfb.
  add_executable(map_panel_bench map_panel_bench.cpp)
  target_link_libraries(map_panel_bench PRIVATE zentrav_ui zentrav_x11_test_support)
  target_compile_definitions(map_panel_bench PRIVATE ZENTRAV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(map_panel_bench zentrav)
endif()
