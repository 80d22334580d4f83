# qel_add_gtest(NAME SOURCES ... [LIBRARIES ...])
#   A GoogleTest program, registered with CTest as one test per test case.
# qel_add_fortran_test(NAME SOURCES ... [LIBRARIES ...] [ARGS ...])
#   A Fortran program linked against the library; it passes by ending with
#   exit status 0 (a failed check stops it with a non-zero code).
include(GoogleTest)

function(qel_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  qel_warnings(${name})
  target_include_directories(${name} PRIVATE ${QEL_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

function(qel_add_fortran_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;ARGS")
  add_executable(${name} ${arg_SOURCES})
  qel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name} ${arg_ARGS})
endfunction()
