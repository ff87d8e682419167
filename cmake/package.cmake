# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from a build:  cd build && cpack -G DEB
# It holds what `cmake --install` installs under /usr: the program (with its launcher), the
# command-line companion and its PNG module, the manual pages, the desktop entry with its
# AppStream metadata and icons, the bash completion, the copyright file and the changelog, and
# lintian's notes (cmake/package-prepare.cmake). Its dependencies are found by dpkg-shlibdeps from
# the libraries the programs link, so that a library a later change links is declared too. The
# programs are stripped; their debug information goes to zentrav-dbgsym (a .ddeb beside the .deb),
# by build id under /usr/lib/debug, where the error report's reader of the call stack finds it
# when that package is installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Equipo Zentrav")
set(CPACK_PACKAGE_CONTACT "Equipo Zentrav <qth@zentrav.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field utility: coordinates, Maidenhead locators, great circles, GPS read-out")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Zentrav is a small field utility for radio amateurs and map users, with a
pocket-sized 240 x 320 screen. It converts a position between degrees,
minutes and seconds, signed decimal degrees and the six-character Maidenhead
locator; computes the great-circle distance and bearing between two locators
(short and long path); and shows the fixes of a GPS receiver speaking
NMEA 0183 on a serial port, optionally logging them to dBase III tables.
zentrav-cli offers the same computations to scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZENTRAV_HOMEPAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-prepare.cmake)
set(CPACK_ZENTRAV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-finish.cmake)
# Qt's own Spanish texts and the font the pocket layout is drawn with: the program runs without
# them, with English standard texts and another sans face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation")
include(CPack)
