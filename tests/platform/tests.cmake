# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(power_test SOURCES platform/power_test.cpp)
zentrav_test(printer_test SOURCES platform/printer_test.cpp)
zentrav_test(instance_test SOURCES platform/instance_test.cpp)
zentrav_test(config_test SOURCES platform/config_test.cpp)
if(TARGET zentrav)
  # The second copy is the real program; a build without the GUI asks as the program would.
  add_dependencies(instance_test zentrav)
  target_compile_definitions(instance_test PRIVATE ZENTRAV_REAL_SECOND_COPY)
endif()
