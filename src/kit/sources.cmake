# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zentrav_ui PRIVATE
  kit/accessible.cpp
  kit/controls.cpp
  kit/dialog.cpp
  kit/dialogtemplate.cpp
  kit/editmask.cpp
  kit/form.cpp
  kit/maskededit.cpp
  kit/messagebox.cpp
  kit/minimise.cpp
  kit/qtplatform.cpp
  kit/screen.cpp
  kit/settings.cpp
  kit/window.cpp)
# Ready-made boxes, the month calendar, the browse control.
target_sources(zentrav_ui PRIVATE
  kit/boxes.cpp
  kit/browse.cpp
  kit/calendar.cpp
  kit/flatbutton.cpp)

# Dialog templates and bitmaps, compiled into the program (":/dialogs/NAME.json",
# ":/bitmaps/NAME.png").
file(GLOB zentrav_resource_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/resources/dialogs/*.json
  ${PROJECT_SOURCE_DIR}/resources/bitmaps/*.png)
qt_add_resources(zentrav_ui zentrav_resources
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}/resources
  FILES ${zentrav_resource_files})
