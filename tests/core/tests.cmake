# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(number_test SOURCES core/number_test.cpp)
zentrav_test(text_test SOURCES core/text_test.cpp)
zentrav_test(date_test SOURCES core/date_test.cpp)
zentrav_test(error_test SOURCES core/error_test.cpp)
