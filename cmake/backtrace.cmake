# SPDX-License-Identifier: GPL-3.0-or-later
# GCC's libbacktrace reads the stack of a run-time error with source lines. It ships with the
# compiler (backtrace.h and libbacktrace.a in GCC's own folders); a clang build takes GCC's copy.
find_program(ZENTRAV_GCC NAMES gcc-12 gcc REQUIRED)
execute_process(COMMAND ${ZENTRAV_GCC} -print-file-name=libbacktrace.a
                OUTPUT_VARIABLE ZENTRAV_BACKTRACE_LIB OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${ZENTRAV_GCC} -print-file-name=include
                OUTPUT_VARIABLE ZENTRAV_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${ZENTRAV_BACKTRACE_LIB}" OR NOT EXISTS "${ZENTRAV_GCC_INCLUDE}/backtrace.h")
  message(FATAL_ERROR "libbacktrace of GCC not found (install gcc-12 / libgcc-12-dev)")
endif()
add_library(zentrav_backtrace STATIC IMPORTED)
set_target_properties(zentrav_backtrace PROPERTIES IMPORTED_LOCATION "${ZENTRAV_BACKTRACE_LIB}")
# Only backtrace.h is wanted from GCC's folder; a copy keeps its other headers out of the search path.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/backtrace-include")
configure_file("${ZENTRAV_GCC_INCLUDE}/backtrace.h" "${CMAKE_BINARY_DIR}/backtrace-include/backtrace.h" COPYONLY)
target_include_directories(zentrav_backtrace INTERFACE "${CMAKE_BINARY_DIR}/backtrace-include")
