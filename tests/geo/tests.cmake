zentrav_test(angles_test SOURCES geo/angles_test.cpp)
