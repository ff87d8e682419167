target_sources(zentrav_ui PRIVATE
  screens/caldisrum.cpp
  screens/convlatlon.cpp
  screens/mnu.cpp)
