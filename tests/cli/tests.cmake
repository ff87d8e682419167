# SPDX-License-Identifier: GPL-3.0-or-later
# No settings file: a FROM left out finds no home locator.
zentrav_test(cli_test SOURCES cli/cli_test.cpp ENV XDG_CONFIG_HOME=/nonexistent/zentrav-cli-test)
add_dependencies(cli_test zentrav-cli)
zentrav_test(gps_commands_test SOURCES cli/gps_commands_test.cpp)
add_dependencies(gps_commands_test zentrav-cli)
zentrav_test(table_cli_test SOURCES cli/table_cli_test.cpp)
add_dependencies(table_cli_test zentrav-cli)
zentrav_test(map_commands_test SOURCES cli/map_commands_test.cpp)
add_dependencies(map_commands_test zentrav-cli)
# The parser on its own, compiled in: no process needed.
zentrav_test(args_test SOURCES cli/args_test.cpp ${PROJECT_SOURCE_DIR}/src/cli/args.cpp)
