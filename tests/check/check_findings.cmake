# Runs qel-check (CHECK) on FILES with ARGS and passes when it names exactly
# the routines NAMES ("A,B(defined)": a call of the compiler's runtime for
# A, a definition of B in the program; "-" for none) and exits with STATUS
# (1 when it names any, 0 when none, unless given), with its message on
# standard error for status 2.
execute_process(COMMAND ${CHECK} ${ARGS} ${FILES}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)

set(found "")
string(REPLACE ";" "," lines "${output}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]+: ([A-Z0-9_]+) calls [_A-Za-z0-9]+")
    list(APPEND found ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[^ ]+: ([A-Z0-9_]+) is defined in the program")
    list(APPEND found "${CMAKE_MATCH_1}(defined)")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "a line qel-check should not print:\n${line}")
  endif()
endforeach()
list(REMOVE_DUPLICATES found)
list(SORT found)

set(expected "")
if(NOT NAMES STREQUAL "-")
  string(REPLACE "," ";" expected "${NAMES}")
endif()
list(SORT expected)
if(NOT DEFINED STATUS)
  if(expected)
    set(STATUS 1)
  else()
    set(STATUS 0)
  endif()
endif()

if(NOT "${found}" STREQUAL "${expected}" OR NOT status EQUAL STATUS)
  message(FATAL_ERROR "qel-check ${ARGS} ${FILES}: status ${status} (not ${STATUS}), "
                      "named [${found}] (not [${expected}]):\n${output}${errors}")
endif()
if(STATUS EQUAL 2 AND NOT errors MATCHES "^qel-check: ")
  message(FATAL_ERROR "status 2 without a message:\n${errors}")
endif()
