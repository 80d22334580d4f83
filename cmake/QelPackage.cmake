# What an installed libqel offers its users: the CMake package qel (targets
# qel::qel and qel::qelrt) and the pkg-config file qel.pc, whose Cflags name
# gfortran's module folder (flang's is the variable flangmoddir). Both name
# flang's folder only when flang's module files are installed.
include(CMakePackageConfigHelpers)

set(QEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qel)
set_target_properties(qel PROPERTIES EXPORT_NAME qel)
set_target_properties(qelrt PROPERTIES EXPORT_NAME qelrt)
# A caller that connects units through the runtime links it too.
target_link_libraries(qel INTERFACE $<INSTALL_INTERFACE:qel::qelrt>)

install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${QEL_INSTALL_CMAKEDIR})
set(module_folders QEL_INSTALL_GFORTRAN_MODULEDIR)
set(QEL_PC_FLANGMODDIR "")
if(QEL_FLANG_MODULES)
  list(APPEND module_folders QEL_INSTALL_FLANG_MODULEDIR)
  set(QEL_PC_FLANGMODDIR "flangmoddir=\${prefix}/${QEL_INSTALL_FLANG_MODULEDIR}")
endif()
configure_package_config_file(${QEL_SOURCE_DIR}/cmake/package/qelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
  INSTALL_DESTINATION ${QEL_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR ${module_folders})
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
configure_file(${QEL_SOURCE_DIR}/cmake/package/qel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
