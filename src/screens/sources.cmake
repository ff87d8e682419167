target_sources(zentrav_ui PRIVATE
  screens/mnu.cpp)
