# SPDX-License-Identifier: GPL-3.0-or-later
if(ZENTRAV_GUI)
  # Whole-program tests: the real zentrav under a private Xvfb.
  zentrav_test(single_instance_test SOURCES system/single_instance_test.cpp LIBS zentrav_x11_test_support TIMEOUT 120)
  add_dependencies(single_instance_test zentrav)
  zentrav_test(pocket_screen_test SOURCES system/pocket_screen_test.cpp LIBS zentrav_x11_test_support TIMEOUT 240)
  add_dependencies(pocket_screen_test zentrav)
  zentrav_test(flood_test SOURCES system/flood_test.cpp LIBS zentrav_x11_test_support TIMEOUT 120)
  add_dependencies(flood_test zentrav)
  # Every screen read over AT-SPI by python3-pyatspi (tests/system/atspi_reader.py), the program
  # driven by keys under a private Xvfb, session bus and accessibility bus.
  zentrav_test(atspi_test SOURCES system/atspi_test.cpp LIBS zentrav_x11_test_support TIMEOUT 240)
  add_dependencies(atspi_test zentrav)
  # The Debian package of this build (not of the sanitizer build: a package is made from a normal one).
  if(NOT ZENTRAV_SANITIZE)
    zentrav_test(package_test SOURCES system/package_test.cpp TIMEOUT 600)
    target_compile_definitions(package_test PRIVATE ZENTRAV_CPACK="${CMAKE_CPACK_COMMAND}"
                               ZENTRAV_VERSION="${PROJECT_VERSION}" ZENTRAV_APP_ID="${ZENTRAV_APP_ID}")
    add_dependencies(package_test zentrav zentrav-cli zentrav-png zentrav-data)
  endif()
  # The desktop entry and the AppStream metadata as the build makes them.
  zentrav_test(desktop_test SOURCES system/desktop_test.cpp)
  target_compile_definitions(desktop_test PRIVATE ZENTRAV_VERSION="${PROJECT_VERSION}" ZENTRAV_APP_ID="${ZENTRAV_APP_ID}"
                             ZENTRAV_SCREENSHOT_URL="${ZENTRAV_SCREENSHOT_URL}")
  add_dependencies(desktop_test zentrav-data)
endif()

# The manual pages (zentrav's with the GUI) and the bash completion of zentrav-cli.
zentrav_test(manual_test SOURCES system/manual_test.cpp)
if(ZENTRAV_GUI)
  target_compile_definitions(manual_test PRIVATE ZENTRAV_GUI_PAGES)
endif()
add_dependencies(manual_test zentrav-cli zentrav-data)
zentrav_test(completion_test SOURCES system/completion_test.cpp)
add_dependencies(completion_test zentrav-cli)

# tools/spdx, on a scratch tree; and the check that every source file of the project carries its
# licence line.
zentrav_test(spdx_test SOURCES system/spdx_test.cpp)
add_test(NAME spdx_check COMMAND ${PROJECT_SOURCE_DIR}/tools/spdx --check ${PROJECT_SOURCE_DIR})
