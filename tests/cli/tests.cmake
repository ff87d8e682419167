zentrav_test(cli_test SOURCES cli/cli_test.cpp)
add_dependencies(cli_test zentrav-cli)
