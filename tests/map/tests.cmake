# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(azimuthal_test SOURCES map/azimuthal_test.cpp)
# The outlines compiled in, and made again from the Debian dataset by tools/world-outlines.
zentrav_test(world_outlines_test SOURCES map/outlines_test.cpp)
if(ZENTRAV_GUI)
  # The PNG painter module through the command, read back with Qt, beside the program's panel.
  zentrav_test(mappng_test QT SOURCES map/mappng_test.cpp)
  add_dependencies(mappng_test zentrav-cli)
endif()
