zentrav_test(cli_test SOURCES cli/cli_test.cpp)
add_dependencies(cli_test zentrav-cli)
zentrav_test(gps_commands_test SOURCES cli/gps_commands_test.cpp)
add_dependencies(gps_commands_test zentrav-cli)
