zentrav_test(power_test SOURCES platform/power_test.cpp)
