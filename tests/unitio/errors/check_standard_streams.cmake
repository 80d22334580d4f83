# Runs PROGRAM (through EMULATOR when that is set) and passes when it ends
# with status 0, writes nothing to standard output, and writes exactly the
# contents of EXPECTED to standard error.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}:\n${output}${error}")
endif()
if(NOT output STREQUAL "")
  message(FATAL_ERROR "standard output should be empty, holds:\n${output}")
endif()
if(NOT error STREQUAL expected)
  message(FATAL_ERROR "standard error holds:\n${error}\nexpected:\n${expected}")
endif()
