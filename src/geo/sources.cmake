# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_core PRIVATE
  geo/angles.cpp
  geo/locator.cpp
  geo/greatcircle.cpp
  geo/extlocator.cpp
  geo/coordinates.cpp
  geo/ellipsoid.cpp)
