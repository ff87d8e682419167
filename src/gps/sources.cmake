target_sources(zentrav_core PRIVATE
  gps/gpslog.cpp
  gps/nmea.cpp
  gps/tgps.cpp)
