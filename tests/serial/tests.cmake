zentrav_test(comport_test SOURCES serial/comport_test.cpp)
