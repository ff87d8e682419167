zentrav_bench(gps_bench gps_bench.cpp)

# The event loop of the program while a receiver is connected at 4800 baud (needs Qt).
if(ZENTRAV_GUI AND TARGET zentrav_test_support)
  add_executable(gps_stall_bench gps_stall_bench.cpp)
  target_link_libraries(gps_stall_bench PRIVATE zentrav_ui zentrav_test_support)
endif()
