zentrav_test(power_test SOURCES platform/power_test.cpp)
zentrav_test(printer_test SOURCES platform/printer_test.cpp)
zentrav_test(instance_test SOURCES platform/instance_test.cpp)
zentrav_test(config_test SOURCES platform/config_test.cpp)
