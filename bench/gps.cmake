zentrav_bench(gps_bench gps_bench.cpp)

# The event loop of the program while a receiver is connected at 4800 baud, and the age of the
# position on the GPS screen with a receiver at 115200 baud (need Qt).
if(ZENTRAV_GUI AND TARGET zentrav_test_support)
  add_executable(gps_stall_bench gps_stall_bench.cpp)
  target_link_libraries(gps_stall_bench PRIVATE zentrav_ui zentrav_test_support)
  add_executable(gps_age_bench gps_age_bench.cpp)
  target_link_libraries(gps_age_bench PRIVATE zentrav_ui zentrav_test_support)
endif()
