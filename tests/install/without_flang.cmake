# Builds libqel from TREE as if flang were missing (QEL_FLANG names no
# program): configuring must say what is left out, and the installation must
# still serve gfortran's users and name no flang folder.
#   TREE, WORK, SOURCE, FORTRAN, LIBDIR, GFORTRAN_MODULES, MODULE_ROOT, PKG_CONFIG
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${TREE} -B ${WORK}/build -G Ninja
                        -DCMAKE_BUILD_TYPE=Release -DCMAKE_Fortran_COMPILER=${FORTRAN}
                        -DQEL_FLANG=${WORK}/no-such-flang -DQEL_BUILD_TESTS=OFF
                        -DQEL_BUILD_EXAMPLES=OFF -DQEL_BUILD_BENCHMARKS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${output}${error}")
endif()
if(NOT output MATCHES "No module files for flang are built or installed[^\n]*install flang-22 or flang-19")
  message(FATAL_ERROR "configuring did not say that flang's modules are left out:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "build failed:\n${output}${error}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND}
                        -DBUILD=${WORK}/build -DPREFIX=${WORK}/prefix -DWORK=${WORK}/users
                        -DSOURCE=${SOURCE} -DFORTRAN=${FORTRAN} -DLIBDIR=${LIBDIR}
                        -DGFORTRAN_MODULES=${GFORTRAN_MODULES} -DMODULE_ROOT=${MODULE_ROOT}
                        -DPKG_CONFIG=${PKG_CONFIG} -P ${SOURCE}/use_installed.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installation without flang:\n${output}")
endif()
