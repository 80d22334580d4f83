# Installs the build into a fresh prefix and builds, against it alone, the
# same user's program three ways: with CMake's find_package, with
# pkg-config, and with a plain gfortran command line. Each must run.
set(work ${WORK})
file(REMOVE_RECURSE ${work})
set(prefix ${work}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()

function(run_built program how)
  execute_process(COMMAND ${program} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "libqel serves its user")
    message(FATAL_ERROR "${how}: the program failed (${result}):\n${output}${error}")
  endif()
endfunction()

# find_package
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/consumer -B ${work}/cmake -G Ninja
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_Fortran_COMPILER=${FORTRAN}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "find_package consumer: configure failed:\n${output}${error}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${work}/cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "find_package consumer: build failed:\n${output}${error}")
endif()
run_built(${work}/cmake/consumer "find_package")

# pkg-config
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs qel
    RESULT_VARIABLE result OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know qel")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  execute_process(COMMAND ${FORTRAN} ${SOURCE}/uses_qel.f90 ${flags} -o ${work}/pkg-config
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config consumer: build failed:\n${error}")
  endif()
  run_built(${work}/pkg-config "pkg-config")
endif()

# A plain command line, as the README gives it.
execute_process(COMMAND ${FORTRAN} ${SOURCE}/uses_qel.f90 -I${prefix}/include/qel/gfortran
                        -L${prefix}/${LIBDIR} -lqel -lqelrt -Wl,-rpath,${prefix}/${LIBDIR}
                        -o ${work}/command-line
                WORKING_DIRECTORY ${work} RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "command-line consumer: build failed:\n${error}")
endif()
run_built(${work}/command-line "command line")
