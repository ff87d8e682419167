zentrav_test(nmea_test SOURCES gps/nmea_test.cpp)
zentrav_test(tgps_test SOURCES gps/tgps_test.cpp)
