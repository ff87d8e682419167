# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_ui PRIVATE
  ui_util/browsetxt.cpp)
