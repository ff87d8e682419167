target_sources(zentrav_core PRIVATE
  gps/gpslog.cpp
  gps/netsource.cpp
  gps/nmea.cpp
  gps/source.cpp
  gps/tgps.cpp)
