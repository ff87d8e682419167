zentrav_test(cli_test SOURCES cli/cli_test.cpp)
add_dependencies(cli_test zentrav-cli)
zentrav_test(table_cli_test SOURCES cli/table_cli_test.cpp)
add_dependencies(table_cli_test zentrav-cli)
