# SPDX-License-Identifier: GPL-3.0-or-later
# The track exports, the trip's figures and the picture of a trip (Qt-free, in the core).
target_sources(zentrav_core PRIVATE
  track/tracklog.cpp
  track/output.cpp
  track/markup.cpp
  track/export.cpp
  track/tripstats.cpp
  track/drawing.cpp
  track/trackplot.cpp
  track/pngrender.cpp)
target_link_libraries(zentrav_core PUBLIC ${CMAKE_DL_LIBS})
# The painter module is looked for beside the program, then here relative to an installed program.
set_property(SOURCE track/pngrender.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ZENTRAV_PNG_MODULE_RELDIR="../${CMAKE_INSTALL_LIBDIR}/zentrav")

if(ZENTRAV_GUI)
  # PNG through Qt's painter: a module loaded on demand, so that zentrav-cli links no Qt. It uses
  # only the drawing's plain structures, not the core.
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_library(zentrav-png MODULE track/png/pngmodule.cpp track/png/drawingpainter.cpp)
  set_target_properties(zentrav-png PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                                               CXX_VISIBILITY_PRESET hidden)
  target_include_directories(zentrav-png PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(zentrav-png PRIVATE Qt6::Gui)
  install(TARGETS zentrav-png LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zentrav)
endif()
