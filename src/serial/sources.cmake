target_sources(zentrav_core PRIVATE
  serial/comport.cpp
  serial/portwait.cpp)
