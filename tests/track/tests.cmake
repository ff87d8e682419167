zentrav_test(tracklog_test SOURCES track/tracklog_test.cpp)
zentrav_test(export_test SOURCES track/export_test.cpp)
zentrav_test(tripstats_test SOURCES track/tripstats_test.cpp)
