# The Fortran module files that programs USE: qel with its family modules,
# qel_intrinsics, qel_function_forms, vel_io_handlers and qelrt_api, for each compiler in a
# folder of its own: a compiler reads neither another's module files nor
# those of another version of itself (gfortran: another module format;
# flang: another major version).
#
# Build tree:
#   QEL_GFORTRAN_MODULE_DIRECTORY  gfortran's (the project's Fortran compiler)
#   flang-<V>-modules              each flang's (QelFlangCompilers.cmake)
# Installed, relative to the prefix, under QEL_INSTALL_FORTRAN_MODULE_ROOT
# (include/qel):
#   QEL_INSTALL_GFORTRAN_MODULEDIR  gfortran-mod-<N>, N gfortran's module
#                                   format version
#   QEL_INSTALL_FLANG_<V>_MODULEDIR flang-<V>, for each of QEL_FLANG_VERSIONS
set(QEL_GFORTRAN_MODULE_DIRECTORY ${CMAKE_Fortran_MODULE_DIRECTORY})
set(QEL_INSTALL_FORTRAN_MODULE_ROOT ${CMAKE_INSTALL_INCLUDEDIR}/qel
    CACHE STRING "Where the compilers' module folders are installed, relative to the prefix")

# gfortran's module format version, from the head of a module file it writes
# (gzip-compressed); gfortran's major version where that cannot be read.
set(probe ${PROJECT_BINARY_DIR}/gfortran-module-probe)
file(MAKE_DIRECTORY ${probe})
file(WRITE ${probe}/probe.f90 "module probe\nend module probe\n")
find_program(QEL_GZIP gzip)
execute_process(COMMAND ${CMAKE_Fortran_COMPILER} -c probe.f90 WORKING_DIRECTORY ${probe}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
set(module_head "")
if(result EQUAL 0 AND QEL_GZIP)
  execute_process(COMMAND ${QEL_GZIP} -dc probe.mod WORKING_DIRECTORY ${probe}
                  OUTPUT_VARIABLE module_head ERROR_QUIET)
endif()
if(module_head MATCHES "^GFORTRAN module version '([0-9]+)'")
  set(QEL_GFORTRAN_MODULE_FOLDER gfortran-mod-${CMAKE_MATCH_1})
else()
  string(REGEX MATCH "^[0-9]+" gfortran_major "${CMAKE_Fortran_COMPILER_VERSION}")
  set(QEL_GFORTRAN_MODULE_FOLDER gfortran-${gfortran_major})
endif()
set(QEL_INSTALL_GFORTRAN_MODULEDIR ${QEL_INSTALL_FORTRAN_MODULE_ROOT}/${QEL_GFORTRAN_MODULE_FOLDER})

# The project's own Fortran compiler is a flang when a user's project that
# takes the tree in compiles its Fortran with one, and flang lacks
# REAL(KIND=16) on some hosts (x86-64 from flang 20 on): qel_numeric then
# leaves out the routines of that kind.
include(CheckFortranSourceCompiles)
check_fortran_source_compiles("real(kind=16) :: x\nend\n" QEL_FORTRAN_QUADRUPLE SRC_EXT f90)
if(NOT QEL_FORTRAN_QUADRUPLE)
  target_compile_definitions(qel_fortran_module PRIVATE QEL_NO_QUADRUPLE)
endif()

set(QEL_FORTRAN_MODULE_NAMES qel qel_files qel_process qel_units qel_time qel_numeric
    qel_intrinsics qel_characters qel_random qel_memory qel_omp qel_function_forms
    vel_io_handlers qelrt_api)
list(TRANSFORM QEL_FORTRAN_MODULE_NAMES APPEND .mod OUTPUT_VARIABLE module_files)

list(TRANSFORM module_files PREPEND ${QEL_GFORTRAN_MODULE_DIRECTORY}/
     OUTPUT_VARIABLE gfortran_modules)
install(FILES ${gfortran_modules} DESTINATION ${QEL_INSTALL_GFORTRAN_MODULEDIR})

if(NOT QEL_FLANG_VERSIONS)
  if(CMAKE_CROSSCOMPILING)
    set(no_flang_because "cross-compiling")
  else()
    set(no_flang_because "flang not found (QEL_FLANG: ${QEL_FLANG}); install flang-22 or flang-19 to have them")
  endif()
  message(STATUS "No module files for flang are built or installed, nor named by qel.pc "
                 "and qelConfig.cmake: ${no_flang_because}")
  return()
endif()

# flang's vel_io_handlers is a module of interfaces to the procedures that
# gfortran compiled into libqel; qel_units uses it, so it comes first, and
# qel after the modules it is the union of. A flang without REAL(KIND=16)
# leaves out the routines of that kind.
set(flang_module_sources
  ${QEL_SOURCE_DIR}/include/vel_io_handlers_flang.f90
  ${QEL_SOURCE_DIR}/runtime/src/qelrt_api.f90
  ${QEL_FAMILY_MODULE_SOURCES}
  ${QEL_SOURCE_DIR}/include/qel.f90
  ${QEL_SOURCE_DIR}/include/qel_function_forms.f90)
foreach(version IN LISTS QEL_FLANG_VERSIONS)
  qel_select_flang(${version})
  list(TRANSFORM module_files PREPEND ${QEL_FLANG_MODULE_DIRECTORY}/
       OUTPUT_VARIABLE flang_modules)
  file(MAKE_DIRECTORY ${QEL_FLANG_MODULE_DIRECTORY})
  add_custom_command(OUTPUT ${flang_modules}
    COMMAND ${QEL_FLANG} -fsyntax-only -cpp ${QEL_FLANG_DEFINES}
            -module-dir ${QEL_FLANG_MODULE_DIRECTORY} ${flang_module_sources}
    WORKING_DIRECTORY ${QEL_FLANG_MODULE_DIRECTORY}
    DEPENDS ${flang_module_sources}
    COMMENT "Compiling the Fortran modules for flang ${version}"
    VERBATIM)
  add_custom_target(${QEL_FLANG_MODULES_TARGET} ALL DEPENDS ${flang_modules})
  set(QEL_INSTALL_FLANG_${version}_MODULEDIR ${QEL_INSTALL_FORTRAN_MODULE_ROOT}/flang-${version})
  install(FILES ${flang_modules} DESTINATION ${QEL_INSTALL_FLANG_${version}_MODULEDIR})
endforeach()
