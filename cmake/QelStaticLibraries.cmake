# qel_add_static_twin(STATIC SHARED SOURCE...): the archive of the shared
# library SHARED, libNAME.a beside libNAME.so, from the same sources and
# compiled as SHARED is, whatever its options, definitions and include
# folders become (read from it, never repeated here). Its Fortran module
# files go to a folder of its own: the shared library's are those installed.
function(qel_add_static_twin static shared)
  add_library(${static} STATIC ${ARGN})
  get_target_property(name ${shared} OUTPUT_NAME)
  if(NOT name)
    set(name ${shared})
  endif()
  set_target_properties(${static} PROPERTIES
    OUTPUT_NAME ${name}
    LINKER_LANGUAGE CXX
    Fortran_MODULE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${static}-modules)
  foreach(property IN ITEMS COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES
                            INTERFACE_INCLUDE_DIRECTORIES)
    set_property(TARGET ${static} PROPERTY ${property} "$<TARGET_PROPERTY:${shared},${property}>")
  endforeach()
endfunction()
