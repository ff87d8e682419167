zentrav_test(azimuthal_test SOURCES map/azimuthal_test.cpp)
# The outlines compiled in, and made again from the Debian dataset by tools/world-outlines.
zentrav_test(world_outlines_test SOURCES map/outlines_test.cpp)
