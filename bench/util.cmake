# SPDX-License-Identifier: GPL-3.0-or-later
if(ZENTRAV_GUI)
  # The text viewer's first page, drawn on the offscreen platform.
  zentrav_bench(browsetxt_bench browsetxt_bench.cpp)
  target_link_libraries(browsetxt_bench PRIVATE zentrav_ui)
endif()
