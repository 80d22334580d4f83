# Passes when PROGRAM refers to every routine that the export map MAP names
# as an undefined symbol bound to one of the library's version nodes, so
# that the call goes to libqel and not to anything of the compiler's own,
# linked into the program. NM lists the program's symbols. The dotted names
# of the map cannot be spelt in Fortran; gfortran's names of the same two
# procedures are checked instead. NAMES, when given, checks only those;
# EXCEPT names those left out (routines of a kind the compiler lacks).
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} ${PROGRAM} failed")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/QelExportMap.cmake)
qel_export_map_names(names ${MAP})
if(NAMES)
  set(names ${NAMES})
endif()
set(except ${EXCEPT})
if(except)
  list(REMOVE_ITEM names ${except})
endif()
set(missing)
foreach(name IN LISTS names)
  if(NOT symbols MATCHES "\n *U ${name}@VRANprivate[._0-9]+\n")
    string(REGEX MATCH "[^\n]* ${name}(@[^\n]*)?\n" seen "${symbols}")
    string(STRIP "${seen}" seen)
    list(APPEND missing "${name} (${seen})")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${PROGRAM} does not call libqel for:\n  ${missing}")
endif()
