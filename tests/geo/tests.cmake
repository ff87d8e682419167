zentrav_test(angles_test SOURCES geo/angles_test.cpp)
zentrav_test(locator_test SOURCES geo/locator_test.cpp)
zentrav_test(greatcircle_test SOURCES geo/greatcircle_test.cpp)
