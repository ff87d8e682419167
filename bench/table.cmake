# SPDX-License-Identifier: GPL-3.0-or-later
# The table benchmark measures the log's append beside SQLite's (libsqlite3-dev) and has its own
# main: it runs the benchmarks in a child process and removes their folder afterwards.
find_package(SQLite3 REQUIRED)
add_executable(table_bench table_bench.cpp)
target_link_libraries(table_bench PRIVATE zentrav_core benchmark::benchmark SQLite::SQLite3)
