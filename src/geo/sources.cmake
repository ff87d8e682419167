target_sources(zentrav_core PRIVATE
  geo/angles.cpp)
