# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_core PRIVATE
  table/dbf.cpp
  table/fileio.cpp
  table/expr.cpp
  table/cdx.cpp
  table/table.cpp
  table/workarea.cpp
  table/scope.cpp
  table/codepage.cpp)
