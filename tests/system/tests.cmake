if(ZENTRAV_GUI)
  # Whole-program tests: the real zentrav under a private Xvfb.
  zentrav_test(single_instance_test SOURCES system/single_instance_test.cpp LIBS zentrav_x11_test_support TIMEOUT 120)
  add_dependencies(single_instance_test zentrav)
  zentrav_test(pocket_screen_test SOURCES system/pocket_screen_test.cpp LIBS zentrav_x11_test_support TIMEOUT 240)
  add_dependencies(pocket_screen_test zentrav)
  # The Debian package of this build (not of the sanitizer build: a package is made from a normal one).
  if(NOT ZENTRAV_SANITIZE)
    zentrav_test(package_test SOURCES system/package_test.cpp TIMEOUT 300)
    target_compile_definitions(package_test PRIVATE ZENTRAV_CPACK="${CMAKE_CPACK_COMMAND}")
    add_dependencies(package_test zentrav zentrav-cli)
  endif()
endif()
