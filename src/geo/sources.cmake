target_sources(zentrav_core PRIVATE
  geo/angles.cpp
  geo/locator.cpp
  geo/greatcircle.cpp)
