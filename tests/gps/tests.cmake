# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(nmea_test SOURCES gps/nmea_test.cpp)
zentrav_test(tgps_test SOURCES gps/tgps_test.cpp)
zentrav_test(gpslog_test SOURCES gps/gpslog_test.cpp TIMEOUT 600)
zentrav_test(source_test SOURCES gps/source_test.cpp)
zentrav_test(framer_test SOURCES gps/framer_test.cpp)
zentrav_test(link_test SOURCES gps/link_test.cpp)
zentrav_test(sentences_test SOURCES gps/sentences_test.cpp)
zentrav_test(sky_test SOURCES gps/sky_test.cpp)
zentrav_test(autosource_test SOURCES gps/autosource_test.cpp)
# Against GeographicLib's own geodesics.
zentrav_test(squares_test SOURCES gps/squares_test.cpp LIBS GeographicLib::GeographicLib)
