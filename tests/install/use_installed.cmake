# Builds, against an installed libqel alone, the same user's program with
# each Fortran compiler three ways: with CMake's find_package, with
# pkg-config, and with a plain command line; and on a command line, with
# every warning an error, a program of the function forms. Each must run.
#   PREFIX       the installation
#   BUILD        when given, a build installed into PREFIX (made afresh) first;
#                without it PREFIX is the system's, as the packages install it
#   LIBDIR, GFORTRAN_MODULES, MODULE_ROOT
#                the library folder, gfortran's module folder and the folder
#                of every compiler's module folders, relative to PREFIX
#   FORTRAN      gfortran
#   FLANGS       each flang whose modules the installation has, as
#                VERSION=COMPILER, with commas between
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

# qel.pc and qelConfig.cmake name each flang's module folder exactly when
# its module files are installed, and no other.
file(READ ${prefix}/${LIBDIR}/pkgconfig/qel.pc pc_file)
file(READ ${prefix}/${LIBDIR}/cmake/qel/qelConfig.cmake config_file)
string(REPLACE "," ";" FLANGS "${FLANGS}")
set(flang_versions)
foreach(flang IN LISTS FLANGS)
  string(REGEX MATCH "^[0-9]+" version ${flang})
  list(APPEND flang_versions ${version})
endforeach()
string(REGEX MATCHALL "flang[0-9]+moddir=" pc_flang "${pc_file}")
string(REGEX REPLACE "flang([0-9]+)moddir=" "\\1" pc_flang "${pc_flang}")
string(REGEX MATCH "set\\(qel_FLANG_VERSIONS \"([0-9;]*)\"\\)" config_flang "${config_file}")
set(config_flang "${CMAKE_MATCH_1}")
file(GLOB installed_flang RELATIVE ${prefix}/${MODULE_ROOT} ${prefix}/${MODULE_ROOT}/flang-*/qel.mod)
list(TRANSFORM installed_flang REPLACE "^flang-([0-9]+)/qel.mod$" "\\1")
foreach(named IN ITEMS pc_flang config_flang installed_flang)
  list(SORT ${named} COMPARE NATURAL ORDER DESCENDING)
  if(NOT "${${named}}" STREQUAL "${flang_versions}")
    message(FATAL_ERROR "flang versions expected: ${flang_versions}; modules installed: "
                        "${installed_flang}; qel.pc names: ${pc_flang}; qelConfig.cmake: "
                        "${config_flang}")
  endif()
endforeach()
if(flang_versions AND NOT pc_file MATCHES "flangmoddir=")
  message(FATAL_ERROR "qel.pc has no flangmoddir:\n${pc_file}")
endif()

function(run_built program how)
  execute_process(COMMAND ${program} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT output MATCHES "libqel serves its user")
    message(FATAL_ERROR "${how}: the program failed (${result}):\n${output}${error}")
  endif()
  message(STATUS "${how}: runs")
endfunction()

# Configures and builds the CMake project in SOURCE/project with the Fortran
# compiler against the installation, in binary; what names it in messages.
function(build_project project binary compiler what)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/${project} -B ${binary} -G Ninja
                          ${prefix_path} -DCMAKE_Fortran_COMPILER=${compiler}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  check_step("${what}: configure" "${result}" "${output}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${binary}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  check_step("${what}: build" "${result}" "${output}")
endfunction()

# compiler: the Fortran compiler; name: gfortran or flang; modules: its
# module folder in the prefix; module_flags: how pkg-config names it.
function(build_users compiler name modules)
  set(here ${work}/${name})
  file(MAKE_DIRECTORY ${here})

  build_project(consumer ${here}/cmake ${compiler} "${name} find_package consumer")
  run_built(${here}/cmake/consumer "${name} with find_package")

  if(PKG_CONFIG)
    # gfortran's module folder is in --cflags; each flang's is a variable of
    # its own and comes first, before gfortran's files of the same names.
    set(module_flags)
    if(name MATCHES "^flang")
      execute_process(COMMAND ${PKG_CONFIG} --variable=${name}moddir qel
        RESULT_VARIABLE result OUTPUT_VARIABLE module_folder OUTPUT_STRIP_TRAILING_WHITESPACE)
      check_step("pkg-config --variable=${name}moddir qel" "${result}" "")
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

  # The function forms beside the module, with every warning an error.
  if(name STREQUAL "gfortran")
    set(strict -Wall -Wextra -Werror)
  else()
    set(strict -Werror)
  endif()
  execute_process(COMMAND ${compiler} ${strict} ${SOURCE}/function_forms.f90
                          -I${prefix}/${modules} ${library_path} -lqel -lqelrt ${run_path}
                          -o ${here}/function-forms
                  WORKING_DIRECTORY ${here} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  check_step("${name} function forms with ${strict}: build" "${result}" "${output}")
  run_built(${here}/function-forms "${name} function forms with ${strict}")
endfunction()

# Linked statically, with find_package's component static and with
# pkg-config --static: a gfortran program whose unit routines reach the
# units it OPENs, an OpenMP one whose omp_ routines are its runtime's, and a
# C program with plain libqel.a.
function(build_static_users)
  set(here ${work}/static)
  file(MAKE_DIRECTORY ${here})
  build_project(consumer_static ${here}/cmake ${FORTRAN} "static find_package consumers")
  foreach(program IN ITEMS consumer openmp_consumer c_consumer)
    run_built(${here}/cmake/${program} "static ${program} with find_package")
  endforeach()

  if(NOT PKG_CONFIG)
    return()
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --cflags --static --libs qel
    RESULT_VARIABLE result OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  check_step("pkg-config --cflags --static --libs qel" "${result}" "")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  execute_process(COMMAND ${PKG_CONFIG} --variable=staticopenmp qel
    RESULT_VARIABLE result OUTPUT_VARIABLE openmp_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  check_step("pkg-config --variable=staticopenmp qel" "${result}" "")
  execute_process(COMMAND ${PKG_CONFIG} --variable=staticlibs qel
    RESULT_VARIABLE result OUTPUT_VARIABLE c_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  check_step("pkg-config --variable=staticlibs qel" "${result}" "")
  execute_process(COMMAND ${PKG_CONFIG} --cflags qel
    RESULT_VARIABLE result OUTPUT_VARIABLE c_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  check_step("pkg-config --cflags qel" "${result}" "")
  separate_arguments(c_flags UNIX_COMMAND "${c_flags} ${c_libs}")
  find_program(C_COMPILER NAMES cc gcc REQUIRED)
  foreach(program IN ITEMS units openmp c)
    if(program STREQUAL "units")
      set(command ${FORTRAN} -static ${SOURCE}/uses_qel_statically.f90 ${flags})
    elseif(program STREQUAL "openmp")
      set(command ${FORTRAN} -static -fopenmp ${SOURCE}/uses_openmp_statically.f90 ${flags}
                  ${openmp_flags})
    else()
      set(command ${C_COMPILER} -static ${SOURCE}/uses_qel_statically.c ${c_flags})
    endif()
    execute_process(COMMAND ${command} -o ${here}/pkg-config-${program}
                    WORKING_DIRECTORY ${here} RESULT_VARIABLE result ERROR_VARIABLE output)
    check_step("static ${program} program with pkg-config: build" "${result}" "${output}")
    run_built(${here}/pkg-config-${program} "static ${program} program with pkg-config")
  endforeach()
endfunction()

build_users(${FORTRAN} gfortran ${GFORTRAN_MODULES})
build_static_users()
foreach(flang IN LISTS FLANGS)
  string(REGEX MATCH "^([0-9]+)=(.*)$" matched ${flang})
  build_users(${CMAKE_MATCH_2} flang${CMAKE_MATCH_1} ${MODULE_ROOT}/flang-${CMAKE_MATCH_1})
endforeach()
