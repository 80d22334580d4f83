# What an installed libqel offers its users: the CMake package qel (targets
# qel::qel and qel::qelrt, and the module folder of the caller's Fortran
# compiler; with the component static, qel::qel_static and
# qel::qel_static_openmp) and the pkg-config file qel.pc, whose Cflags name
# gfortran's module folder and whose --static line is a gfortran
# program's; each flang's module folder is the variable flang<V>moddir,
# and flangmoddir names the newest one's. Both name only folders installed.
include(CMakePackageConfigHelpers)

set(QEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qel)
set_target_properties(qel PROPERTIES EXPORT_NAME qel)
set_target_properties(qelrt PROPERTIES EXPORT_NAME qelrt)
# A caller that connects units through the runtime links it too.
target_link_libraries(qel INTERFACE $<INSTALL_INTERFACE:qel::qelrt>)

# The same names for a project that takes the tree in (add_subdirectory,
# FetchContent): qel::qel is libqel with its runtime and the module files
# of the project's Fortran compiler, built before the caller's sources;
# qel::qelrt the runtime with its interface module. The tree's own targets
# link qel itself, which brings no Fortran module objects into C++ tests.
add_library(qel_for_callers INTERFACE)
target_link_libraries(qel_for_callers INTERFACE qel qelrt)
add_dependencies(qel_for_callers qel_fortran_module)
add_library(qel::qel ALIAS qel_for_callers)
add_library(qel::qelrt ALIAS qelrt)

install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${QEL_INSTALL_CMAKEDIR})
set(QEL_PC_FLANGMODDIR "")
foreach(version IN LISTS QEL_FLANG_VERSIONS)
  string(APPEND QEL_PC_FLANGMODDIR
         "flang${version}moddir=\${prefix}/${QEL_INSTALL_FLANG_${version}_MODULEDIR}\n")
endforeach()
if(QEL_FLANG_VERSIONS)
  list(GET QEL_FLANG_VERSIONS 0 newest)
  string(APPEND QEL_PC_FLANGMODDIR "flangmoddir=\${flang${newest}moddir}")
endif()
# What of the host's libraries the archives' code needs in a static link
# beyond the C library: libm (the code needs no C++ runtime).
set(QEL_STATIC_RUNTIME_LIBRARIES m)
configure_package_config_file(${QEL_SOURCE_DIR}/cmake/package/qelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
  INSTALL_DESTINATION ${QEL_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR QEL_INSTALL_FORTRAN_MODULE_ROOT)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake
        DESTINATION ${QEL_INSTALL_CMAKEDIR})

# Installed into the system (/usr, as the Debian packages are), the file
# names /usr, so that pkg-config knows the system's folders and leaves them
# out of the flags. Elsewhere the prefix is found from the file's own place,
# so that an installation into any prefix (cmake --install --prefix)
# describes itself, and a program needs a run path to find the library.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(QEL_PC_PREFIX "/usr")
  set(QEL_PC_RUNPATH "")
else()
  file(RELATIVE_PATH prefix_from_pcfiledir /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" prefix_from_pcfiledir "${prefix_from_pcfiledir}")
  set(QEL_PC_PREFIX "\${pcfiledir}/${prefix_from_pcfiledir}")
  set(QEL_PC_RUNPATH " -Wl,-rpath,\${libdir}")
endif()
# What the archives need of the host when a program is linked statically:
# their own libraries, and libm, which a C program's compiler links only
# when told: qel.pc names them, and qelConfig.cmake, which has the program
# linked by its own compiler (gfortran's link takes the companion).
set(QEL_PC_STATIC_LIBS)
# libquadmath is not among them: QERF and QERFC open it at their first call.
foreach(library IN LISTS QEL_ATOMIC_LIBRARY CMAKE_DL_LIBS)
  list(APPEND QEL_PC_STATIC_LIBS -l${library})
endforeach()
list(APPEND QEL_PC_STATIC_LIBS -pthread)
foreach(library IN LISTS QEL_STATIC_RUNTIME_LIBRARIES)
  list(APPEND QEL_PC_STATIC_LIBS -l${library})
endforeach()
list(JOIN QEL_PC_STATIC_LIBS " " QEL_PC_STATIC_LIBS)
set(QEL_PC_LIBS_PRIVATE "")
if(QEL_STATIC_LIBRARIES)
  set(QEL_PC_LIBS_PRIVATE
      "Libs.private: -Wl,--undefined=qel_linked_gfortran_entries -lqel_gfortran ${QEL_PC_STATIC_LIBS}")
endif()
configure_file(${QEL_SOURCE_DIR}/cmake/package/qel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
