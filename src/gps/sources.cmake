# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_core PRIVATE
  gps/autosource.cpp
  gps/events.cpp
  gps/framer.cpp
  gps/gpslog.cpp
  gps/link.cpp
  gps/lookup.cpp
  gps/netsource.cpp
  gps/nmea.cpp
  gps/sentences.cpp
  gps/serialline.cpp
  gps/sky.cpp
  gps/source.cpp
  gps/squares.cpp
  gps/tgps.cpp)
