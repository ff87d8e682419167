target_sources(zentrav_ui PRIVATE
  kit/messagebox.cpp
  kit/probe.cpp
  kit/qtplatform.cpp
  kit/settings.cpp)
