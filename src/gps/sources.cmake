target_sources(zentrav_core PRIVATE
  gps/nmea.cpp
  gps/tgps.cpp)
