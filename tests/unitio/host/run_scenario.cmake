# Runs PROGRAM SCENARIO (through EMULATOR when set) with standard output to
# a file, a pipe or a terminal (OUTPUT) and standard input from INPUT, a file
# or a pipe (INPUT_MODE), and passes when standard output holds exactly the
# bytes of EXPECTED and the program ended as STATUS says (0, or "signal").
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
set(command ${emulator} ${PROGRAM} ${SCENARIO})
get_filename_component(program_name ${PROGRAM} NAME)
set(result_file
    ${CMAKE_CURRENT_BINARY_DIR}/${program_name}.${SCENARIO}.${OUTPUT}.${INPUT_MODE}.out)
if(NOT INPUT)
  set(INPUT /dev/null)
endif()

if(OUTPUT STREQUAL "terminal")
  # script gives the program a terminal of its own and copies what it shows;
  # standard error, which would show there too, is left out.
  string(JOIN " " shell_command ${command} "2>/dev/null")
  execute_process(COMMAND script -qefc "${shell_command}" /dev/null
    INPUT_FILE ${INPUT} OUTPUT_FILE ${result_file} RESULT_VARIABLE result)
  file(READ ${result_file} output)
  string(REPLACE "\r\n" "\n" output "${output}")
elseif(OUTPUT STREQUAL "pipe" AND INPUT_MODE STREQUAL "pipe")
  execute_process(COMMAND cat ${INPUT} COMMAND ${command} COMMAND cat
    OUTPUT_FILE ${result_file} RESULTS_VARIABLE results)
  list(GET results 1 result)
elseif(OUTPUT STREQUAL "pipe")
  execute_process(COMMAND ${command} COMMAND cat INPUT_FILE ${INPUT}
    OUTPUT_FILE ${result_file} RESULTS_VARIABLE results)
  list(GET results 0 result)
elseif(INPUT_MODE STREQUAL "pipe")
  execute_process(COMMAND cat ${INPUT} COMMAND ${command}
    OUTPUT_FILE ${result_file} RESULTS_VARIABLE results)
  list(GET results 1 result)
else()
  execute_process(COMMAND ${command} INPUT_FILE ${INPUT}
    OUTPUT_FILE ${result_file} RESULT_VARIABLE result)
endif()
if(NOT OUTPUT STREQUAL "terminal")
  file(READ ${result_file} output)
endif()

if(STATUS STREQUAL "signal")
  if(result EQUAL 0)
    message(FATAL_ERROR "${SCENARIO} should have ended by a signal")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "${SCENARIO} ended with ${result}:\n${output}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "standard output holds:\n${output}\nexpected:\n${expected}")
endif()
