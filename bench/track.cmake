# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process runs of the track commands on logs of 100,000 and 1,000,000 records.
add_executable(track_bench track_bench.cpp)
target_link_libraries(track_bench PRIVATE zentrav_core)
target_compile_definitions(track_bench PRIVATE ZENTRAV_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(track_bench zentrav-cli)
