# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(angles_test SOURCES geo/angles_test.cpp)
zentrav_test(locator_test SOURCES geo/locator_test.cpp)
zentrav_test(greatcircle_test SOURCES geo/greatcircle_test.cpp)
zentrav_test(extlocator_test SOURCES geo/extlocator_test.cpp)
zentrav_test(coordinates_test SOURCES geo/coordinates_test.cpp)
zentrav_test(ellipsoid_test SOURCES geo/ellipsoid_test.cpp)
