# Runs PROGRAM in DIRECTORY (made afresh) with the arguments ARGS (a list)
# and standard input from INPUT (/dev/null when empty), its standard output
# and error together going to a file or through a pipe (OUTPUT), or all
# three on a terminal of its own that script makes (OUTPUT terminal: its
# output as the terminal shows it, lines ended by CR LF), and passes
# when it ends as STATUS says (0, or "signal") and, when EXPECTED names a
# file, the output holds exactly its bytes. With EXPECTED_ERROR (a file or
# a pipe), standard error goes apart, to a file or pipe of its own, and
# must hold exactly that file's bytes, standard output EXPECTED's: the
# order between the two is then not compared (the compilers write unit 0
# at different times).
if(NOT INPUT)
  set(INPUT /dev/null)
endif()
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${DIRECTORY})
file(MAKE_DIRECTORY ${DIRECTORY})
set(result_file ${DIRECTORY}.out)
# Standard error joins standard output on one descriptor, so that the order
# of what both show is the order in which they were written.
set(command sh -c "exec \"$@\" 2>&1" sh ${PROGRAM} ${ARGS})

set(error_file ${DIRECTORY}.err)
file(REMOVE ${error_file})
if(EXPECTED_ERROR AND OUTPUT STREQUAL "pipe")
  # Standard error through a pipe of its own into its file; the program's
  # status comes back in a file, as the pipeline's is cat's. The shell's
  # own word on a signal that ended the program is not the program's.
  set(status_file ${DIRECTORY}.status)
  execute_process(
    COMMAND sh -c "e=$1; s=$2; shift 2; { { sh -c 'exec \"$@\" 2>&1 1>&3 3>&-' sh \"$@\"; echo $? >\"$s\"; } 2>/dev/null | cat >\"$e\"; } 3>&1"
            sh ${error_file} ${status_file} ${PROGRAM} ${ARGS}
    COMMAND cat INPUT_FILE ${INPUT} OUTPUT_FILE ${result_file} WORKING_DIRECTORY ${DIRECTORY})
  file(STRINGS ${status_file} result)
elseif(EXPECTED_ERROR)
  execute_process(COMMAND ${PROGRAM} ${ARGS} INPUT_FILE ${INPUT}
    OUTPUT_FILE ${result_file} ERROR_FILE ${error_file} RESULT_VARIABLE result
    WORKING_DIRECTORY ${DIRECTORY})
elseif(OUTPUT STREQUAL "terminal")
  list(JOIN ARGS " " arguments)
  execute_process(COMMAND script -qefc "exec ${PROGRAM} ${arguments} 2>&1" /dev/null
    INPUT_FILE ${INPUT} OUTPUT_FILE ${result_file} RESULT_VARIABLE result
    WORKING_DIRECTORY ${DIRECTORY})
elseif(OUTPUT STREQUAL "pipe")
  execute_process(COMMAND ${command} COMMAND cat INPUT_FILE ${INPUT}
    OUTPUT_FILE ${result_file} RESULTS_VARIABLE results WORKING_DIRECTORY ${DIRECTORY})
  list(GET results 0 result)
else()
  execute_process(COMMAND ${command} INPUT_FILE ${INPUT}
    OUTPUT_FILE ${result_file} RESULT_VARIABLE result WORKING_DIRECTORY ${DIRECTORY})
endif()
file(READ ${result_file} output)

if(STATUS STREQUAL "signal")
  if(result EQUAL 0)
    message(FATAL_ERROR "${program_name} should have ended by a signal:\n${output}")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "${program_name} ended with ${result}:\n${output}")
endif()
if(EXPECTED)
  file(READ ${EXPECTED} expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "the output holds:\n${output}\nexpected:\n${expected}")
  endif()
endif()
if(EXPECTED_ERROR)
  file(READ ${error_file} error_output)
  file(READ ${EXPECTED_ERROR} expected)
  if(NOT error_output STREQUAL expected)
    message(FATAL_ERROR "standard error holds:\n${error_output}\nexpected:\n${expected}")
  endif()
endif()
