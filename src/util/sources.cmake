target_sources(zentrav_core PRIVATE
  util/helpers.cpp)
