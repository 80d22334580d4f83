# Configures and builds the subproject, which takes libqel's source in, with
# FORTRAN as its Fortran compiler (gfortran or a flang), and runs its
# program. The tree's own code is compiled with its warnings but none as
# errors, and with no warning option of another compiler (flang refuses
# gfortran's -Wno-<name>, so the build shows that).
#   TREE, WORK, SOURCE, FORTRAN
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/subproject -B ${WORK} -G Ninja
                        -DCMAKE_BUILD_TYPE=Release -DQEL_TREE=${TREE}
                        -DCMAKE_Fortran_COMPILER=${FORTRAN} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${output}${error}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target consumer
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "build failed:\n${output}${error}")
endif()
execute_process(COMMAND ${WORK}/consumer RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT output MATCHES "libqel serves its user")
  message(FATAL_ERROR "the program failed (${result}):\n${output}${error}")
endif()

file(STRINGS ${WORK}/compile_commands.json commands REGEX "\"command\":")
set(with_warnings 0)
foreach(command IN LISTS commands)
  if(command MATCHES " -Werror[ \"]")
    message(FATAL_ERROR "a compile line has -Werror:\n${command}")
  endif()
  if(command MATCHES " -Wall[ \"]")
    math(EXPR with_warnings "${with_warnings} + 1")
  endif()
endforeach()
# Without this the check above would pass on a build that lost its warnings.
if(with_warnings EQUAL 0)
  message(FATAL_ERROR "no compile line of the tree has -Wall")
endif()
