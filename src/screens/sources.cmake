target_sources(zentrav_ui PRIVATE
  screens/caldisrum.cpp
  screens/convlatlon.cpp
  screens/gps.cpp
  screens/mnu.cpp
  screens/skypanel.cpp
  screens/sobre.cpp
  screens/stsbat.cpp)
