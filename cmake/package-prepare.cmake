# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the installed files before it makes the packages (CPACK_PRE_BUILD_SCRIPTS).
#
# Takes the compiler's identification (the .comment section, "GCC: (Debian ...)") out of the
# programs and the module, as Debian's own packaging does: it names the compiler of every object
# linked in and nothing a program reads. CPack then strips them and moves their debug information
# to the -dbgsym package.
find_program(objcopy NAMES objcopy REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS files)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${objcopy} --remove-section=.comment "${path}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# Lintian's notes on what it takes for a misspelling and is not: a file of the package alone, where
# Debian's tools look for it (an installation elsewhere has no use for it).
set(overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_ZENTRAV_SOURCE_DIR}/dist/lintian-overrides" "${overrides}/zentrav")
