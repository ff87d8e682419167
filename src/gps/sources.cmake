target_sources(zentrav_core PRIVATE
  gps/framer.cpp
  gps/gpslog.cpp
  gps/link.cpp
  gps/netsource.cpp
  gps/nmea.cpp
  gps/sentences.cpp
  gps/sky.cpp
  gps/source.cpp
  gps/tgps.cpp)
