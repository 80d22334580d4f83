# Configures and builds the subproject, which takes libqel's source in, and
# runs its program.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/subproject -B ${WORK} -G Ninja
                        -DCMAKE_BUILD_TYPE=Release -DQEL_TREE=${TREE}
                        -DCMAKE_Fortran_COMPILER=${FORTRAN}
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
