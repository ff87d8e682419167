zentrav_test(printer_test SOURCES platform/printer_test.cpp)
