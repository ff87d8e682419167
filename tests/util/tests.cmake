# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(helpers_test SOURCES util/helpers_test.cpp)
if(ZENTRAV_GUI)
  zentrav_test(browsetxt_test QT SOURCES util/browsetxt_test.cpp)
endif()
