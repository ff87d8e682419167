# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_bench(geo_bench geo_bench.cpp)
target_link_libraries(geo_bench PRIVATE GeographicLib::GeographicLib)

# Whole-process runs of zentrav-cli beside GeographicLib's own tools (needs the test support).
if(TARGET zentrav_test_support)
  add_executable(geo_cli_bench geo_cli_bench.cpp)
  target_link_libraries(geo_cli_bench PRIVATE zentrav_test_support)
  add_dependencies(geo_cli_bench zentrav-cli)
endif()
