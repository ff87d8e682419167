zentrav_test(helpers_test SOURCES util/helpers_test.cpp)
