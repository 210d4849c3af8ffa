# SPDX-License-Identifier: GPL-3.0-or-later
# Install step: writes the two desktop entries for the prefix being installed
# to and installs them.
include("${VELKARO_PACKAGING_SOURCE_DIR}/desktop_entry.cmake")

if(IS_ABSOLUTE "${VELKARO_INSTALL_BINDIR}")
  set(bindir "${VELKARO_INSTALL_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${VELKARO_INSTALL_BINDIR}")
endif()

set(staging "${VELKARO_PACKAGING_BINARY_DIR}/install-entries")
velkaro_write_desktop_entry("${VELKARO_PACKAGING_SOURCE_DIR}/org.velkaro.Velkaro.desktop.in"
                            "${staging}/applications/org.velkaro.Velkaro.desktop" "${bindir}")
velkaro_write_desktop_entry("${VELKARO_PACKAGING_SOURCE_DIR}/org.velkaro.Velkaro-autostart.desktop.in"
                            "${staging}/autostart/org.velkaro.Velkaro.desktop" "${bindir}")

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELKARO_INSTALL_DATADIR}/applications"
     TYPE FILE FILES "${staging}/applications/org.velkaro.Velkaro.desktop")
# The autostart entry is for the user to copy into ~/.config/autostart; it is
# installed with the program's data, where minimal systems do not strip it.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELKARO_INSTALL_DATADIR}/velkaro/autostart"
     TYPE FILE FILES "${staging}/autostart/org.velkaro.Velkaro.desktop")
