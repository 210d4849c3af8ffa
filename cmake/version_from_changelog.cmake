# SPDX-License-Identifier: GPL-3.0-or-later
# debian/changelog is the one source of the version: its first line reads
# "velkaro (MAJOR.MINOR.PATCH) DISTRIBUTION; urgency=...". Included before
# project(), it sets VELKARO_VERSION and its parts, and stops the configure
# with a clear message when that line is not in this form.
set(velkaro_changelog "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
file(STRINGS "${velkaro_changelog}" velkaro_changelog_head LIMIT_COUNT 1)
if(NOT velkaro_changelog_head MATCHES "^velkaro \\(([0-9]+)\\.([0-9]+)\\.([0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: the first line must start with "
                      "\"velkaro (MAJOR.MINOR.PATCH) \", not \"${velkaro_changelog_head}\"")
endif()
set(VELKARO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(VELKARO_VERSION_MINOR ${CMAKE_MATCH_2})
set(VELKARO_VERSION_PATCH ${CMAKE_MATCH_3})
set(VELKARO_VERSION "${VELKARO_VERSION_MAJOR}.${VELKARO_VERSION_MINOR}.${VELKARO_VERSION_PATCH}")
# A new changelog entry configures the tree again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${velkaro_changelog}")

# velkaro_write_version_header(OUTPUT): the version in the forms the program
# shows. The version box reads "ver1.0" (major.minor) and the program's own
# version record "1.00" (major, then the minor as two digits).
function(velkaro_write_version_header output)
  if(VELKARO_VERSION_MINOR GREATER 99)
    message(FATAL_ERROR "debian/changelog: a minor version above 99 has no two-digit form")
  endif()
  set(minor2 "${VELKARO_VERSION_MINOR}")
  if(VELKARO_VERSION_MINOR LESS 10)
    set(minor2 "0${VELKARO_VERSION_MINOR}")
  endif()
  set(VELKARO_VERSION_BOX "${VELKARO_VERSION_MAJOR}.${VELKARO_VERSION_MINOR}")
  set(VELKARO_VERSION_RECORD "${VELKARO_VERSION_MAJOR}.${minor2}")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/velkaro_version.h.in" "${output}" @ONLY)
endfunction()
