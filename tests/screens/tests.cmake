if(ZENTRAV_GUI)
  zentrav_test(convlatlon_test QT SOURCES screens/convlatlon_test.cpp)
  zentrav_test(caldisrum_test QT SOURCES screens/caldisrum_test.cpp)
endif()
