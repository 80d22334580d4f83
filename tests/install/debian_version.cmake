# The Debian packages are made at the project's version: the top entry of
# CHANGELOG (debian/changelog) names VERSION, with a Debian revision or
# not (1.0.0-1 is at 1.0.0) and with or without an epoch.
#   CHANGELOG, VERSION
file(STRINGS ${CHANGELOG} top LIMIT_COUNT 1)
if(NOT top MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
  message(FATAL_ERROR "no version in the top line of ${CHANGELOG}: ${top}")
endif()
set(debian_version ${CMAKE_MATCH_1})
string(REGEX REPLACE "^[0-9]+:" "" upstream "${debian_version}")
string(REGEX REPLACE "-[^-]+$" "" upstream "${upstream}")
if(NOT upstream STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at ${upstream} (${debian_version}), the project at "
                      "${VERSION}: add a changelog entry for ${VERSION}")
endif()
