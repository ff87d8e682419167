# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_core PRIVATE
  serial/comport.cpp
  serial/portwait.cpp)
