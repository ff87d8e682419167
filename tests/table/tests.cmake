zentrav_test(dbf_test SOURCES table/dbf_test.cpp)
