if(ZENTRAV_GUI)
  # Whole-program tests: the real zentrav under a private Xvfb.
  zentrav_test(single_instance_test SOURCES system/single_instance_test.cpp LIBS zentrav_x11_test_support TIMEOUT 120)
  add_dependencies(single_instance_test zentrav)
endif()
