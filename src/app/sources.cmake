# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_ui PRIVATE
  app/application.cpp
  app/globals.cpp
  app/mainwindow.cpp
  app/tappl.cpp
  app/zentrav.cpp)
