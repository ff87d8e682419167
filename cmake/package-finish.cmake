# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS, with CPACK_PACKAGE_FILES):
# puts right what CPack's Debian generator cannot be told.
#
# - zentrav.deb: the maintainer scripts that only call ldconfig go. CPack writes them for any
#   shared object under /usr/lib, and cannot tell a library from the private module
#   /usr/lib/zentrav/zentrav-png.so, which is loaded by its path and is no business of the dynamic
#   linker's cache. Scripts with any other content stay.
# - zentrav-dbgsym.ddeb: its md5sums name the files by their paths in CPack's staging folder, and
#   its debug files are executable; here the sums name the installed paths, the files are plain
#   data (0644), and its documentation is that of the package it belongs to, a link to
#   /usr/share/doc/zentrav as Debian's own debug packages have.
set(ldconfig_postinst "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"configure\" ]; then\n\tldconfig\nfi\n")
set(ldconfig_postrm "#!/bin/sh\n\nset -e\n\nif [ \"$1\" = \"remove\" ]; then\n\tldconfig\nfi\n")

# The md5sums of a package's tree, as dpkg writes them: one line a file, its path from the root.
function(write_md5sums tree)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(sums "")
  foreach(path IN LISTS files)
    if(NOT IS_SYMLINK "${tree}/${path}")
      file(MD5 "${tree}/${path}" sum)
      string(APPEND sums "${sum}  ${path}\n")
    endif()
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb --field "${package}" Package
                  OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(package MATCHES "\\.ddeb$")
    file(GLOB_RECURSE debug_files LIST_DIRECTORIES false "${tree}/usr/lib/debug/*")
    foreach(path IN LISTS debug_files)
      file(CHMOD "${path}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
    string(REGEX REPLACE "-dbgsym$" "" owner "${name}")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${owner}" "${tree}/usr/share/doc/${name}" SYMBOLIC)
    write_md5sums("${tree}")
  else()
    foreach(script postinst postrm)
      set(path "${tree}/DEBIAN/${script}")
      if(EXISTS "${path}")
        file(READ "${path}" content)
        if("${content}" STREQUAL "${ldconfig_${script}}")
          file(REMOVE "${path}")
        endif()
      endif()
    endforeach()
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
