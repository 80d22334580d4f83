# qel_add_gtest(NAME SOURCES ... [LIBRARIES ...] [ENVIRONMENT VAR=value ...]
#               [TESTING_RUNTIME])
#   A GoogleTest program, registered with CTest as one test per test case.
#   TESTING_RUNTIME links the runtime's test build (fault injection and
#   counters) in place of the shipped runtime, under libqel as well.
# qel_add_fortran_test(NAME SOURCES ... [LIBRARIES ...] [ARGS ...]
#                      [ENVIRONMENT VAR=value ...])
#   A Fortran program linked against the library; it passes by ending with
#   exit status 0 (a failed check stops it with a non-zero code).
# qel_add_flang_test(NAME SOURCES ... [ARGS ...] [QUADRUPLE])
#   The same program built by LLVM flang as a second client of the library
#   (with the checks module, compiled alongside), by each flang found, as
#   flang<V>_... for NAME flang_... (QUADRUPLE: by those with REAL(KIND=16)
#   only). Only for the host itself and without sanitizers, whose runtime a
#   program of another compiler does not load.
include(GoogleTest)

function(qel_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTING_RUNTIME" "" "SOURCES;LIBRARIES;ENVIRONMENT")
  add_executable(${name} ${arg_SOURCES})
  qel_warnings(${name})
  target_include_directories(${name} PRIVATE ${QEL_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} qelrt_internal GTest::gtest GTest::gtest_main)
  if(arg_TESTING_RUNTIME)
    # Both builds of the runtime are libqelrt.so.1: the program names the
    # test build's folder alone, and it loads that one before libqel asks
    # for it.
    target_link_libraries(${name} PRIVATE qelrt_testing)
    set_target_properties(${name} PROPERTIES SKIP_BUILD_RPATH ON)
    target_link_options(${name} PRIVATE
      "LINKER:-rpath,$<TARGET_FILE_DIR:qelrt_testing>:$<TARGET_FILE_DIR:qel>")
  endif()
  if(arg_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

function(qel_add_fortran_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;ARGS;ENVIRONMENT")
  add_executable(${name} ${arg_SOURCES})
  qel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name} ${arg_ARGS})
  if(arg_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()

# Set in the ThreadSanitizer build, where tests that need a sanitizer-built
# library we do not have (libgomp) are skipped.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*thread")
  set(QEL_THREAD_SANITIZER ON)
endif()

# The flangs whose programs are tests: none in sanitizer builds, whose
# runtime flang does not link.
set(QEL_FLANG_CLIENT_VERSIONS)
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(QEL_FLANG_CLIENT_VERSIONS ${QEL_FLANG_VERSIONS})
endif()

# Builds program name in this folder with the flang of qel_select_flang,
# from SOURCES (paths as given), linked with the LIBRARIES (targets) and
# found through them at run time; with MODULES against the library's modules
# for that flang. DEPENDS: more files it is rebuilt after.
function(qel_build_flang_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MODULES" "" "SOURCES;LIBRARIES;DEPENDS")
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(options -O2)
  set(depends ${arg_SOURCES} ${arg_DEPENDS} ${arg_LIBRARIES})
  if(arg_MODULES)
    list(APPEND options ${QEL_FLANG_DEFINES} -I${QEL_FLANG_MODULE_DIRECTORY})
    list(APPEND depends ${QEL_FLANG_MODULES_TARGET})
  endif()
  set(libraries)
  foreach(library IN LISTS arg_LIBRARIES)
    list(APPEND libraries $<TARGET_FILE:${library}> -Wl,-rpath,$<TARGET_FILE_DIR:${library}>)
  endforeach()
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${program}.modules
    COMMAND ${QEL_FLANG} ${options} -module-dir ${program}.modules ${arg_SOURCES}
            -o ${program} ${libraries}
    DEPENDS ${depends}
    COMMENT "Building ${name} with flang ${QEL_FLANG_VERSION}"
    VERBATIM)
  add_custom_target(build_${name} ALL DEPENDS ${program})
endfunction()

function(qel_add_flang_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QUADRUPLE" "" "SOURCES;ARGS")
  set(sources ${QEL_SOURCE_DIR}/tests/support/checks.f90)
  foreach(source IN LISTS arg_SOURCES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  foreach(version IN LISTS QEL_FLANG_CLIENT_VERSIONS)
    qel_select_flang(${version})
    if(arg_QUADRUPLE AND NOT QEL_FLANG_${version}_QUADRUPLE)
      continue()
    endif()
    qel_flang_name(versioned ${name})
    qel_build_flang_program(${versioned} SOURCES ${sources} LIBRARIES qel)
    add_test(NAME ${versioned} COMMAND ${CMAKE_CURRENT_BINARY_DIR}/${versioned} ${arg_ARGS})
  endforeach()
endfunction()

# A name for the flang of qel_select_flang: flang_x becomes flang<V>_x,
# flang_x.y flang<V>_x.y.
function(qel_flang_name variable name)
  string(REGEX REPLACE "^flang" "${QEL_FLANG_TAG}" versioned ${name})
  set(${variable} ${versioned} PARENT_SCOPE)
endfunction()
