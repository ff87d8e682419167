zentrav_test(nmea_test SOURCES gps/nmea_test.cpp)
zentrav_test(tgps_test SOURCES gps/tgps_test.cpp)
zentrav_test(gpslog_test SOURCES gps/gpslog_test.cpp TIMEOUT 600)
zentrav_test(source_test SOURCES gps/source_test.cpp)
