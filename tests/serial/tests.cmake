# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(comport_test SOURCES serial/comport_test.cpp)
