target_sources(zentrav_core PRIVATE
  platform/folder.cpp
  platform/instance.cpp
  platform/printer.cpp
  platform/sleep.cpp)
