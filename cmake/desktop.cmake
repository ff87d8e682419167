# SPDX-License-Identifier: GPL-3.0-or-later
# What an installation holds beside the programs: the manual pages, the completion of zentrav-cli
# in bash, the package's copyright and changelog, and with the GUI the desktop entry, its AppStream
# metadata and the icons. The pages and the icons are made here from their sources (scdoc, SVG);
# every build of the programs makes them too, so that any build can be installed.

# The desktop id names the desktop entry and the AppStream component. The addresses follow the
# repository's place of publication; each screenshot is the picture in docs/ of the release's tag,
# which never changes once the release is out.
set(ZENTRAV_APP_ID io.github.zentrav.Zentrav)
set(ZENTRAV_HOMEPAGE https://github.com/zentrav/zentrav)
set(ZENTRAV_SCREENSHOT_URL https://raw.githubusercontent.com/zentrav/zentrav/v${PROJECT_VERSION}/docs)

# The release: its date is that of the newest entry of the changelog, which also dates the manual
# pages (SOURCE_DATE_EPOCH), so that a rebuild of the same release gives the same files.
set(ZENTRAV_CHANGELOG ${PROJECT_SOURCE_DIR}/dist/changelog)
find_program(ZENTRAV_DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
foreach(field Version Timestamp)
  execute_process(COMMAND ${ZENTRAV_DPKG_PARSECHANGELOG} -l ${ZENTRAV_CHANGELOG} -S ${field}
                  OUTPUT_VARIABLE ZENTRAV_CHANGELOG_${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT ZENTRAV_CHANGELOG_Version STREQUAL PROJECT_VERSION)
  message(WARNING "dist/changelog has no entry for ${PROJECT_VERSION} (its newest is ${ZENTRAV_CHANGELOG_Version})")
endif()
set(ZENTRAV_RELEASE_EPOCH ${ZENTRAV_CHANGELOG_Timestamp})
execute_process(COMMAND date -u -d @${ZENTRAV_RELEASE_EPOCH} +%Y-%m-%d
                OUTPUT_VARIABLE ZENTRAV_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZENTRAV_CHANGELOG})

set(ZENTRAV_DATA_DIR ${PROJECT_BINARY_DIR}/data)
set(ZENTRAV_DATA_FILES)

# Debian's changelog and man pages are compressed with gzip -9n: no name or time in the header, so
# that the same text gives the same bytes.
function(zentrav_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}.tmp
                     COMMAND gzip -9nf ${output}.tmp
                     COMMAND ${CMAKE_COMMAND} -E rename ${output}.tmp.gz ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()

# Manual pages: written in scdoc (docs/man), turned into roff by tools/man-page.
find_program(ZENTRAV_SCDOC scdoc)
if(NOT ZENTRAV_SCDOC)
  message(FATAL_ERROR "scdoc not found: the manual pages are made with it (tools/install-deps installs it)")
endif()
set(ZENTRAV_MAN_PAGES zentrav-cli)
if(ZENTRAV_GUI)
  list(APPEND ZENTRAV_MAN_PAGES zentrav)
endif()
foreach(page ${ZENTRAV_MAN_PAGES})
  set(roff ${ZENTRAV_DATA_DIR}/man/${page}.1)
  add_custom_command(OUTPUT ${roff}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${ZENTRAV_DATA_DIR}/man
                     COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZENTRAV_RELEASE_EPOCH}
                             ${PROJECT_SOURCE_DIR}/tools/man-page ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd ${roff}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd ${PROJECT_SOURCE_DIR}/tools/man-page VERBATIM)
  zentrav_gzip(${roff} ${roff}.gz)
  list(APPEND ZENTRAV_DATA_FILES ${roff} ${roff}.gz)
  install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The package's papers, also kept with any other installation.
zentrav_gzip(${ZENTRAV_CHANGELOG} ${ZENTRAV_DATA_DIR}/changelog.gz)
list(APPEND ZENTRAV_DATA_FILES ${ZENTRAV_DATA_DIR}/changelog.gz)
# The copyright file: the project and the data it ships from others. Each part of this list is a
# file of dist/ with its stanzas; the coastlines of GSHHG join with dist/copyright-gshhg once the
# program ships them (its Files: line then names their path).
set(ZENTRAV_COPYRIGHT_PARTS copyright copyright-gshhg)
set(ZENTRAV_COPYRIGHT_TEXT "")
foreach(part ${ZENTRAV_COPYRIGHT_PARTS})
  file(READ ${PROJECT_SOURCE_DIR}/dist/${part} text)
  if(ZENTRAV_COPYRIGHT_TEXT)
    string(APPEND ZENTRAV_COPYRIGHT_TEXT "\n")
  endif()
  string(APPEND ZENTRAV_COPYRIGHT_TEXT "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/${part})
endforeach()
file(WRITE ${ZENTRAV_DATA_DIR}/copyright.new "${ZENTRAV_COPYRIGHT_TEXT}")
configure_file(${ZENTRAV_DATA_DIR}/copyright.new ${ZENTRAV_DATA_DIR}/copyright COPYONLY)
# The package's name, in lower case (CMAKE_INSTALL_DOCDIR would take the project's, Zentrav).
install(FILES ${ZENTRAV_DATA_DIR}/copyright ${ZENTRAV_DATA_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zentrav)

# Completion of zentrav-cli's command line, where bash-completion loads it on demand.
install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/zentrav-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(ZENTRAV_GUI)
  # The desktop entry and what software centres read about the program.
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${ZENTRAV_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/${ZENTRAV_APP_ID}.metainfo.xml.in
                 ${ZENTRAV_DATA_DIR}/${ZENTRAV_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${ZENTRAV_DATA_DIR}/${ZENTRAV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icons of the hicolor theme, rendered by librsvg (what desktops render SVG icons with) from
  # a drawing made for each small size, whose lines fall on whole pixels: a drawing scaled down
  # to 16 or 22 pixels blurs its thin lines. 24 is the 22 drawing with a pixel of margin; 64 the
  # 32 drawing at twice the scale; the large sizes and the scalable icon the 48 drawing.
  find_program(ZENTRAV_RSVG_CONVERT rsvg-convert)
  if(NOT ZENTRAV_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found: the icons are rendered with it (tools/install-deps installs librsvg2-bin)")
  endif()
  set(icons ${PROJECT_SOURCE_DIR}/resources/icons)
  foreach(rendering "16;zentrav-16;16;0" "22;zentrav-22;22;0" "24;zentrav-22;22;1" "32;zentrav-32;32;0"
                    "48;zentrav;48;0" "64;zentrav-32;64;0" "128;zentrav;128;0" "256;zentrav;256;0")
    list(GET rendering 0 size)
    list(GET rendering 1 drawing)
    list(GET rendering 2 drawn)
    list(GET rendering 3 margin)
    set(png ${ZENTRAV_DATA_DIR}/icons/${size}x${size}/zentrav.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${ZENTRAV_DATA_DIR}/icons/${size}x${size}
                       COMMAND ${ZENTRAV_RSVG_CONVERT} --width ${drawn} --height ${drawn} --page-width ${size}
                               --page-height ${size} --left ${margin} --top ${margin} --output ${png} ${icons}/${drawing}.svg
                       DEPENDS ${icons}/${drawing}.svg VERBATIM)
    list(APPEND ZENTRAV_DATA_FILES ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${icons}/zentrav.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

add_custom_target(zentrav-data ALL DEPENDS ${ZENTRAV_DATA_FILES})
add_dependencies(zentrav-cli zentrav-data)
