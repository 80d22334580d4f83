# The Fortran module files that programs USE: qel with its family modules,
# qel_intrinsics, vel_io_handlers and qelrt_api, for each compiler in a folder of its own (a compiler cannot
# read another's module files, nor another version's).
#
# Build tree:
#   QEL_GFORTRAN_MODULE_DIRECTORY  gfortran's (the project's Fortran compiler)
#   QEL_FLANG_MODULE_DIRECTORY     flang's, made when QEL_FLANG_MODULES is ON
#                                  (flang found, not cross-compiling)
# Installed, relative to the prefix:
#   QEL_INSTALL_GFORTRAN_MODULEDIR  include/qel/gfortran
#   QEL_INSTALL_FLANG_MODULEDIR     include/qel/flang
set(QEL_GFORTRAN_MODULE_DIRECTORY ${CMAKE_Fortran_MODULE_DIRECTORY})
set(QEL_FLANG_MODULE_DIRECTORY ${CMAKE_BINARY_DIR}/flang-modules)
set(QEL_INSTALL_GFORTRAN_MODULEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qel/gfortran
    CACHE STRING "Where gfortran's module files are installed, relative to the prefix")
set(QEL_INSTALL_FLANG_MODULEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qel/flang
    CACHE STRING "Where flang's module files are installed, relative to the prefix")

set(QEL_FORTRAN_MODULE_NAMES qel qel_files qel_process qel_units qel_time qel_numeric
    qel_intrinsics qel_characters qel_random qel_memory qel_omp vel_io_handlers qelrt_api)
list(TRANSFORM QEL_FORTRAN_MODULE_NAMES APPEND .mod OUTPUT_VARIABLE module_files)

list(TRANSFORM module_files PREPEND ${QEL_GFORTRAN_MODULE_DIRECTORY}/
     OUTPUT_VARIABLE gfortran_modules)
install(FILES ${gfortran_modules} DESTINATION ${QEL_INSTALL_GFORTRAN_MODULEDIR})

find_program(QEL_FLANG NAMES flang-new-19 flang-new flang)
# QEL_FLANG may also be given, as a path that must exist.
if(QEL_FLANG AND EXISTS "${QEL_FLANG}" AND NOT CMAKE_CROSSCOMPILING)
  set(QEL_FLANG_MODULES ON)
else()
  set(QEL_FLANG_MODULES OFF)
  if(CMAKE_CROSSCOMPILING)
    set(no_flang_because "cross-compiling")
  else()
    set(no_flang_because "flang not found (QEL_FLANG: ${QEL_FLANG}); install flang-19 to have them")
  endif()
  message(STATUS "No module files for flang are built or installed, nor named by qel.pc "
                 "and qelConfig.cmake: ${no_flang_because}")
  return()
endif()

# flang's vel_io_handlers is a module of interfaces to the procedures that
# gfortran compiled into libqel; qel_units uses it, so it comes first, and
# qel after the modules it is the union of.
set(flang_module_sources
  ${QEL_SOURCE_DIR}/include/vel_io_handlers_flang.f90
  ${QEL_SOURCE_DIR}/runtime/src/qelrt_api.f90
  ${QEL_FAMILY_MODULE_SOURCES}
  ${QEL_SOURCE_DIR}/include/qel.f90)
list(TRANSFORM module_files PREPEND ${QEL_FLANG_MODULE_DIRECTORY}/
     OUTPUT_VARIABLE flang_modules)
file(MAKE_DIRECTORY ${QEL_FLANG_MODULE_DIRECTORY})
add_custom_command(OUTPUT ${flang_modules}
  COMMAND ${QEL_FLANG} -fsyntax-only -module-dir ${QEL_FLANG_MODULE_DIRECTORY}
          ${flang_module_sources}
  WORKING_DIRECTORY ${QEL_FLANG_MODULE_DIRECTORY}
  DEPENDS ${flang_module_sources}
  COMMENT "Compiling the Fortran modules for flang"
  VERBATIM)
add_custom_target(qel_flang_modules ALL DEPENDS ${flang_modules})
install(FILES ${flang_modules} DESTINATION ${QEL_INSTALL_FLANG_MODULEDIR})
