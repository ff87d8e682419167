zentrav_test(dbf_test SOURCES table/dbf_test.cpp)
zentrav_test(cdx_test SOURCES table/cdx_test.cpp)
