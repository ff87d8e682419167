# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(dbf_test SOURCES table/dbf_test.cpp)
add_dependencies(dbf_test zentrav-cli)  # the full disk read back by zentrav-cli dbf
zentrav_test(cdx_test SOURCES table/cdx_test.cpp)
zentrav_test(scope_test SOURCES table/scope_test.cpp)
zentrav_test(codepage_test SOURCES table/codepage_test.cpp)
