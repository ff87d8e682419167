# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_core PRIVATE
  core/number.cpp
  core/text.cpp
  core/date.cpp
  core/error.cpp
  core/value.cpp)
