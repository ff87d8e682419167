# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_core PRIVATE
  platform/config.cpp
  platform/folder.cpp
  platform/instance.cpp
  platform/power.cpp
  platform/printer.cpp)
