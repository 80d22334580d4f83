# Every flang the build can use, by major version: a flang reads only the
# module files of its own major version, so each gets modules and tests of
# its own.
#
#   QEL_FLANG_VERSIONS        their major versions, newest first (empty: none)
#   QEL_FLANG_<V>             the compiler of major version V
#   QEL_FLANG_<V>_QUADRUPLE   whether it has REAL(KIND=16)
#   qel_select_flang(V)       sets, in the caller's scope, QEL_FLANG (the
#                             compiler), QEL_FLANG_TAG (flang<V>, for names),
#                             QEL_FLANG_MODULE_DIRECTORY (its modules in the
#                             build tree), QEL_FLANG_MODULES_TARGET and
#                             QEL_FLANG_DEFINES (-DQEL_NO_QUADRUPLE for a
#                             flang without REAL(KIND=16), for sources that
#                             the preprocessor reads)
#
# QEL_FLANG, when given, names the one flang to use; a path that does not
# exist means none.
set(QEL_FLANG_VERSIONS)
if(CMAKE_CROSSCOMPILING)
  return()
endif()

if(DEFINED QEL_FLANG)
  set(flang_candidates ${QEL_FLANG})
else()
  # flang-N (from LLVM 20) and flang-new-N name one version; plain flang and
  # flang-new are whichever the system chose.
  set(flang_names)
  foreach(version RANGE 30 17 -1)
    list(APPEND flang_names flang-${version} flang-new-${version})
  endforeach()
  list(APPEND flang_names flang flang-new)
  set(flang_candidates)
  foreach(name IN LISTS flang_names)
    find_program(flang_found_${name} NAMES ${name} NO_CACHE)
    if(flang_found_${name})
      list(APPEND flang_candidates ${flang_found_${name}})
    endif()
  endforeach()
endif()

set(flang_probe_directory ${PROJECT_BINARY_DIR}/flang-probe)
file(MAKE_DIRECTORY ${flang_probe_directory})
file(WRITE ${flang_probe_directory}/quadruple.f90
     "real(kind=16) function quadruple(x)\n  real(kind=16), intent(in) :: x\n  quadruple = x\nend function\n")
foreach(candidate IN LISTS flang_candidates)
  if(NOT EXISTS "${candidate}")
    continue()
  endif()
  execute_process(COMMAND ${candidate} --version OUTPUT_VARIABLE version_text
                  ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT version_text MATCHES "flang[-a-z]* version ([0-9]+)\\.")
    continue()
  endif()
  set(version ${CMAKE_MATCH_1})
  if(version IN_LIST QEL_FLANG_VERSIONS)
    continue()
  endif()
  list(APPEND QEL_FLANG_VERSIONS ${version})
  set(QEL_FLANG_${version} ${candidate})
  execute_process(COMMAND ${candidate} -fsyntax-only quadruple.f90
                  WORKING_DIRECTORY ${flang_probe_directory}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(QEL_FLANG_${version}_QUADRUPLE ON)
  else()
    set(QEL_FLANG_${version}_QUADRUPLE OFF)
  endif()
  message(STATUS "flang ${version}: ${candidate} (REAL(KIND=16): ${QEL_FLANG_${version}_QUADRUPLE})")
endforeach()
list(SORT QEL_FLANG_VERSIONS COMPARE NATURAL ORDER DESCENDING)

macro(qel_select_flang version)
  set(QEL_FLANG ${QEL_FLANG_${version}})
  set(QEL_FLANG_VERSION ${version})
  set(QEL_FLANG_TAG flang${version})
  set(QEL_FLANG_MODULE_DIRECTORY ${PROJECT_BINARY_DIR}/flang-${version}-modules)
  set(QEL_FLANG_MODULES_TARGET qel_flang_${version}_modules)
  set(QEL_FLANG_DEFINES)
  if(NOT QEL_FLANG_${version}_QUADRUPLE)
    set(QEL_FLANG_DEFINES -DQEL_NO_QUADRUPLE)
  endif()
endmacro()
