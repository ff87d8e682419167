# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_bench(gps_bench gps_bench.cpp)

# The event loop of the program while a receiver is connected at 4800 baud, and the age of the
# position on the GPS screen with a receiver at 115200 baud (need Qt).
if(ZENTRAV_GUI AND TARGET zentrav_test_support)
  add_executable(gps_stall_bench gps_stall_bench.cpp)
  target_link_libraries(gps_stall_bench PRIVATE zentrav_ui zentrav_test_support)
  add_executable(gps_age_bench gps_age_bench.cpp)
  target_link_libraries(gps_age_bench PRIVATE zentrav_ui zentrav_test_support)
endif()

# CONECTAR to the first fix on screen with the automatic choice of COM4: a simulated receiver at
# several speeds under a stable name, and gpsd (gpsfake).
if(ZENTRAV_GUI AND TARGET zentrav_test_support)
  add_executable(gps_connect_bench gps_connect_bench.cpp)
  target_link_libraries(gps_connect_bench PRIVATE zentrav_ui zentrav_test_support)
  target_compile_definitions(gps_connect_bench PRIVATE ZENTRAV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()

# A peer that floods the receiver: watch and the GPS screen under it, and nmea --lines over one
# endless line.
if(ZENTRAV_GUI AND TARGET zentrav_test_support)
  add_executable(flood_bench flood_bench.cpp)
  target_link_libraries(flood_bench PRIVATE zentrav_ui zentrav_test_support)
  target_compile_definitions(flood_bench PRIVATE ZENTRAV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()

# The panel RUMBO over the GPS screen: its refresh per fix, with and without new figures, the check
# for a new square, and the map drawn again (needs Qt).
if(ZENTRAV_GUI)
  add_executable(rumbo_panel_bench rumbo_panel_bench.cpp)
  target_link_libraries(rumbo_panel_bench PRIVATE zentrav_ui)
  target_include_directories(rumbo_panel_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
