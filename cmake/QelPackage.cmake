# What an installed libqel offers its users: the CMake package qel (targets
# qel::qel and qel::qelrt) and the pkg-config file qel.pc, whose Cflags name
# gfortran's module folder (flang's is the variable flangmoddir).
include(CMakePackageConfigHelpers)

set(QEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qel)
set_target_properties(qel PROPERTIES EXPORT_NAME qel)
set_target_properties(qelrt PROPERTIES EXPORT_NAME qelrt)
# A caller that connects units through the runtime links it too.
target_link_libraries(qel INTERFACE $<INSTALL_INTERFACE:qel::qelrt>)

install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${QEL_INSTALL_CMAKEDIR})
configure_package_config_file(${QEL_SOURCE_DIR}/cmake/package/qelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
  INSTALL_DESTINATION ${QEL_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR QEL_INSTALL_GFORTRAN_MODULEDIR QEL_INSTALL_FLANG_MODULEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake
        DESTINATION ${QEL_INSTALL_CMAKEDIR})

# Outside the system's own library folders a program needs a run path to
# find the library.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(QEL_PC_RUNPATH "")
else()
  set(QEL_PC_RUNPATH " -Wl,-rpath,\${libdir}")
endif()
# The prefix is found from the file's own place, so that an installation
# into any prefix (cmake --install --prefix) describes itself.
file(RELATIVE_PATH QEL_PC_PREFIX_FROM_PCFILEDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QEL_PC_PREFIX_FROM_PCFILEDIR "${QEL_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${QEL_SOURCE_DIR}/cmake/package/qel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
