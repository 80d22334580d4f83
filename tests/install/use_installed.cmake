# Builds, against an installed libqel alone, the same user's program with
# each Fortran compiler three ways: with CMake's find_package, with
# pkg-config, and with a plain command line. Each must run.
#   PREFIX       the installation
#   BUILD        when given, a build installed into PREFIX (made afresh) first;
#                without it PREFIX is the system's, as the packages install it
#   LIBDIR, GFORTRAN_MODULES, FLANG_MODULES
#                the library and module folders, relative to PREFIX
#   FORTRAN      gfortran;  FLANG  flang, when the installation has its modules
#   PKG_CONFIG   pkg-config, when there is one
#   WORK         a scratch folder
set(work ${WORK})
file(REMOVE_RECURSE ${work})
set(prefix ${PREFIX})
if(BUILD)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed")
  endif()
  # Outside the system's folders, tools and programs are told where it is.
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  set(prefix_path -DCMAKE_PREFIX_PATH=${prefix})
  set(run_path -Wl,-rpath,${prefix}/${LIBDIR})
  set(library_path -L${prefix}/${LIBDIR})
endif()

function(check_step what result output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
endfunction()

# qel.pc and qelConfig.cmake name flang's module folder exactly when flang's
# module files are installed.
file(READ ${prefix}/${LIBDIR}/pkgconfig/qel.pc pc_file)
file(READ ${prefix}/${LIBDIR}/cmake/qel/qelConfig.cmake config_file)
string(REGEX MATCH "set\\(qel_FLANG_MODULE_DIR \"[^\"]+\"\\)" config_flang "${config_file}")
string(REGEX MATCH "flangmoddir=" pc_flang "${pc_file}")
if(EXISTS ${prefix}/${FLANG_MODULES}/qel.mod)
  set(flang_modules_installed TRUE)
endif()
foreach(named IN ITEMS pc_flang config_flang flang_modules_installed)
  if((FLANG AND NOT ${named}) OR (NOT FLANG AND ${named}))
    message(FATAL_ERROR "flang's modules installed: ${flang_modules_installed}; "
                        "qel.pc names their folder: ${pc_flang}; qelConfig.cmake: ${config_flang}")
  endif()
endforeach()

function(run_built program how)
  execute_process(COMMAND ${program} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "libqel serves its user")
    message(FATAL_ERROR "${how}: the program failed (${result}):\n${output}${error}")
  endif()
  message(STATUS "${how}: runs")
endfunction()

# compiler: the Fortran compiler; name: gfortran or flang; modules: its
# module folder in the prefix; module_flags: how pkg-config names it.
function(build_users compiler name modules)
  set(here ${work}/${name})
  file(MAKE_DIRECTORY ${here})

  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/consumer -B ${here}/cmake -G Ninja
                          ${prefix_path} -DCMAKE_Fortran_COMPILER=${compiler}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  check_step("${name} find_package consumer: configure" "${result}" "${output}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${here}/cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  check_step("${name} find_package consumer: build" "${result}" "${output}")
  run_built(${here}/cmake/consumer "${name} with find_package")

  if(PKG_CONFIG)
    # gfortran's module folder is in --cflags; flang's is a variable of its
    # own and comes first, before gfortran's files of the same names.
    if(name STREQUAL "flang")
      execute_process(COMMAND ${PKG_CONFIG} --variable=flangmoddir qel
        RESULT_VARIABLE result OUTPUT_VARIABLE module_folder OUTPUT_STRIP_TRAILING_WHITESPACE)
      check_step("pkg-config --variable=flangmoddir qel" "${result}" "")
      set(module_flags -I${module_folder})
    endif()
    execute_process(COMMAND ${PKG_CONFIG} --cflags --libs qel
      RESULT_VARIABLE result OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    check_step("pkg-config --cflags --libs qel" "${result}" "")
    separate_arguments(flags UNIX_COMMAND "${flags}")
    execute_process(COMMAND ${compiler} ${SOURCE}/uses_qel.f90 ${module_flags} ${flags}
                            -o ${here}/pkg-config
                    WORKING_DIRECTORY ${here} RESULT_VARIABLE result ERROR_VARIABLE output)
    check_step("${name} pkg-config consumer: build" "${result}" "${output}")
    run_built(${here}/pkg-config "${name} with pkg-config")
  endif()

  # A plain command line, as the README gives it.
  execute_process(COMMAND ${compiler} ${SOURCE}/uses_qel.f90 -I${prefix}/${modules}
                          ${library_path} -lqel -lqelrt ${run_path} -o ${here}/command-line
                  WORKING_DIRECTORY ${here} RESULT_VARIABLE result ERROR_VARIABLE output)
  check_step("${name} command-line consumer: build" "${result}" "${output}")
  run_built(${here}/command-line "${name} on a command line")
endfunction()

build_users(${FORTRAN} gfortran ${GFORTRAN_MODULES})
if(FLANG)
  build_users(${FLANG} flang ${FLANG_MODULES})
endif()
