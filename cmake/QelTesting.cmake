# qel_add_gtest(NAME SOURCES ... [LIBRARIES ...] [ENVIRONMENT VAR=value ...]
#               [TESTING_RUNTIME])
#   A GoogleTest program, registered with CTest as one test per test case.
#   TESTING_RUNTIME links the runtime's test build (fault injection and
#   counters) in place of the shipped runtime, under libqel as well.
# qel_add_fortran_test(NAME SOURCES ... [LIBRARIES ...] [ARGS ...]
#                      [ENVIRONMENT VAR=value ...])
#   A Fortran program linked against the library; it passes by ending with
#   exit status 0 (a failed check stops it with a non-zero code).
# qel_add_flang_test(NAME SOURCES ... [ARGS ...])
#   The same program built by LLVM flang as a second client of the library
#   (with the checks module, compiled alongside). Only where flang is found,
#   for the host itself and without sanitizers, whose runtime a program of
#   another compiler does not load.
include(GoogleTest)

function(qel_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTING_RUNTIME" "" "SOURCES;LIBRARIES;ENVIRONMENT")
  add_executable(${name} ${arg_SOURCES})
  qel_warnings(${name})
  target_include_directories(${name} PRIVATE ${QEL_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest GTest::gtest_main)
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

find_program(QEL_FLANG NAMES flang-new-19 flang-new flang)
if(QEL_FLANG AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(QEL_FLANG_CLIENTS ON)
endif()

function(qel_add_flang_test name)
  if(NOT QEL_FLANG_CLIENTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;ARGS")
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(module_directory ${CMAKE_CURRENT_BINARY_DIR}/${name}.modules)
  set(sources ${QEL_SOURCE_DIR}/tests/support/checks.f90)
  foreach(source IN LISTS arg_SOURCES)
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${module_directory}
    COMMAND ${QEL_FLANG} -O2 -module-dir ${module_directory} ${sources} -o ${program}
            -L$<TARGET_FILE_DIR:qel> -lqel -Wl,-rpath,$<TARGET_FILE_DIR:qel>
    DEPENDS ${sources} qel
    COMMENT "Building ${name} with flang"
    VERBATIM)
  add_custom_target(build_${name} ALL DEPENDS ${program})
  add_test(NAME ${name} COMMAND ${program} ${arg_ARGS})
endfunction()
