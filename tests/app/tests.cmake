# SPDX-License-Identifier: GPL-3.0-or-later
if(ZENTRAV_GUI)
  zentrav_test(app_test QT OWN_MAIN SOURCES app/app_test.cpp)
endif()
