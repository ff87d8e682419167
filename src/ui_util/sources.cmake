target_sources(zentrav_ui PRIVATE
  ui_util/browsetxt.cpp)
