target_sources(zentrav_core PRIVATE
  table/dbf.cpp
  table/table.cpp
  table/workarea.cpp)
