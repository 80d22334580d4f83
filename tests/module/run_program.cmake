# Runs PROGRAM (through EMULATOR when set) with the arguments ARGS (a list)
# in DIRECTORY, made afresh, standard input from INPUT; passes when it ends
# with status 0, and shows what it wrote when it does not.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE ${DIRECTORY})
file(MAKE_DIRECTORY ${DIRECTORY})
execute_process(COMMAND ${emulator} ${PROGRAM} ${ARGS}
  INPUT_FILE ${INPUT} OUTPUT_VARIABLE output ERROR_VARIABLE output
  RESULT_VARIABLE result WORKING_DIRECTORY ${DIRECTORY})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}:\n${output}")
endif()
