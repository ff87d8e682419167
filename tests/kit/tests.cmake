# SPDX-License-Identifier: GPL-3.0-or-later
if(ZENTRAV_GUI)
  zentrav_test(editmask_test QT SOURCES kit/editmask_test.cpp)
  zentrav_test(dialog_test QT SOURCES kit/dialog_test.cpp)
  # A template of the tests' own, beside the program's.
  qt_add_resources(dialog_test dialog_test_templates PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}/kit
    FILES kit/dialogs/KITTEST.json)
  zentrav_test(screen_test QT SOURCES kit/screen_test.cpp)
  qt_add_resources(screen_test screen_test_templates PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}/kit
    FILES kit/dialogs/KITTEST.json)
  zentrav_test(kit_boxes_test QT SOURCES kit/boxes_test.cpp)
  zentrav_test(calendar_test QT SOURCES kit/calendar_test.cpp)
  zentrav_test(browse_test QT SOURCES kit/browse_test.cpp)
  zentrav_test(qtplatform_test QT SOURCES kit/qtplatform_test.cpp)
  # What readers are told, through Qt's accessibility layer; Enter in a kit window.
  zentrav_test(accessible_test QT SOURCES kit/accessible_test.cpp)
  qt_add_resources(accessible_test accessible_test_templates PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}/kit
    FILES kit/dialogs/KITTEST.json)
endif()
