# SPDX-License-Identifier: GPL-3.0-or-later
if(ZENTRAV_GUI)
  zentrav_test(convlatlon_test QT SOURCES screens/convlatlon_test.cpp)
  zentrav_test(caldisrum_test QT SOURCES screens/caldisrum_test.cpp)
  # The screens it opens keep their settings in the build folder, not in the user's own.
  zentrav_test(mnu_test QT SOURCES screens/mnu_test.cpp ENV XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/mnu_test-config)
  zentrav_test(boxes_test QT SOURCES screens/boxes_test.cpp)
  zentrav_test(gps_screen_test QT SOURCES screens/gps_test.cpp)
  zentrav_test(skypanel_test QT SOURCES screens/skypanel_test.cpp)
  zentrav_test(rumbopanel_test QT SOURCES screens/rumbopanel_test.cpp LIBS GeographicLib::GeographicLib)
  # The sky panel read over AT-SPI by python3-pyatspi, under a private Xvfb and buses.
  zentrav_test(skypanel_atspi_test QT OWN_MAIN SOURCES screens/skypanel_atspi_test.cpp LIBS zentrav_x11_test_support TIMEOUT 120)
endif()
