if(ZENTRAV_GUI)
  zentrav_test(qtplatform_test QT SOURCES kit/qtplatform_test.cpp)
endif()
