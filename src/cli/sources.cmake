target_sources(zentrav-cli PRIVATE
  cli/main.cpp
  cli/angle_commands.cpp
  cli/geo_commands.cpp
  cli/table_commands.cpp
  cli/gps_commands.cpp)
