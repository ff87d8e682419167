# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav-cli PRIVATE
  cli/main.cpp
  cli/args.cpp
  cli/angle_commands.cpp
  cli/geo_commands.cpp
  cli/gpssim_command.cpp
  cli/nmea_command.cpp
  cli/receiver_cli.cpp
  cli/watch_command.cpp
  cli/table_commands.cpp
  cli/track_commands.cpp
  cli/map_commands.cpp)
# plot's PNG painter, loaded on demand, is built along with the companion when there is a GUI.
if(TARGET zentrav-png)
  add_dependencies(zentrav-cli zentrav-png)
endif()
