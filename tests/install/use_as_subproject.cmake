# Configures and builds the subproject, which takes libqel's source in with
# add_subdirectory or FetchContent (TAKEN_WITH), with FORTRAN as its Fortran
# compiler (gfortran or a flang) or, cross-compiling, with TOOLCHAIN; runs
# its Fortran and C programs (through EMULATOR when given). The Fortran
# program is checked by qel_check_after_link, with a qel-check that runs on
# this machine. The tree's own code is compiled with its warnings but none
# as errors, and with no warning option of another compiler (flang refuses
# gfortran's -Wno-<name>, so the build shows that).
#   TREE, WORK, SOURCE, FORTRAN or TOOLCHAIN, TAKEN_WITH, EMULATOR
file(REMOVE_RECURSE ${WORK})
set(compilers -DCMAKE_Fortran_COMPILER=${FORTRAN})
if(TOOLCHAIN)
  set(compilers -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/subproject -B ${WORK} -G Ninja
                        -DCMAKE_BUILD_TYPE=Release -DQEL_TREE=${TREE} ${compilers}
                        -DQEL_TAKEN_WITH=${TAKEN_WITH} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${output}${error}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --parallel 4 --target consumer c_consumer
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "build failed:\n${output}${error}")
endif()
separate_arguments(EMULATOR)
foreach(program IN ITEMS consumer c_consumer)
  execute_process(COMMAND ${EMULATOR} ${WORK}/${program} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "libqel serves its user")
    message(FATAL_ERROR "${program} failed (${result}):\n${output}${error}")
  endif()
endforeach()

# The C program links no Fortran runtime.
find_program(READELF NAMES readelf)
execute_process(COMMAND ${READELF} -d ${WORK}/c_consumer OUTPUT_VARIABLE dynamic)
if(dynamic MATCHES "libgfortran|libflang")
  message(FATAL_ERROR "the C program links a Fortran runtime:\n${dynamic}")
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
