# SPDX-License-Identifier: GPL-3.0-or-later
zentrav_test(tracklog_test SOURCES track/tracklog_test.cpp)
zentrav_test(export_test SOURCES track/export_test.cpp)
zentrav_test(markup_test SOURCES track/markup_test.cpp)
zentrav_test(tripstats_test SOURCES track/tripstats_test.cpp)
# The commands from outside, read back by gpsbabel, ogrinfo and xmllint.
zentrav_test(track_commands_test SOURCES cli/track_commands_test.cpp)
add_dependencies(track_commands_test zentrav-cli)
zentrav_test(trackplot_test SOURCES track/trackplot_test.cpp)
if(ZENTRAV_GUI)
  # The PNG painter module, through the command, read back with Qt.
  zentrav_test(trackpng_test QT SOURCES track/trackpng_test.cpp)
  add_dependencies(trackpng_test zentrav-cli)
endif()
