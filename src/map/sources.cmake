# SPDX-License-Identifier: GPL-3.0-or-later
# The map of a path: the azimuthal projection, the world's outlines and the drawing (Qt-free, in
# the core). The outlines are compiled in: a C++ array made from the resource at build time.
set(zentrav_world_outlines ${CMAKE_CURRENT_BINARY_DIR}/map/world_outlines_data.cpp)
add_custom_command(OUTPUT ${zentrav_world_outlines}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/resources/world/outlines.bin
          -DOUTPUT=${zentrav_world_outlines} -DSYMBOL=kWorldOutlines -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/world/outlines.bin ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
  COMMENT "Compiling in the world's outlines")
target_sources(zentrav_core PRIVATE
  map/azimuthal.cpp
  map/outlines.cpp
  map/pathmap.cpp
  ${zentrav_world_outlines})
