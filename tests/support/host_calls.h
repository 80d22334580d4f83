// Counts the library's calls of host functions. A test program that defines
// a host function itself takes the place of the C library's for every object
// in the process (the library included); the definition made here counts the
// call and forwards it to the C library.
#pragma once

#include <dlfcn.h>

#include <atomic>

// Defines `name` in the test program, counting into host_calls_of_<name>.
// Use at namespace scope: QEL_COUNT_HOST_CALL(int, access, (const char* p, int m), (p, m))
#define QEL_COUNT_HOST_CALL(result, name, parameters, arguments)                  \
  inline std::atomic<long> host_calls_of_##name{0};                               \
  extern "C" __attribute__((visibility("default"))) result name parameters {      \
    ++host_calls_of_##name;                                                       \
    using function = result(*) parameters;                                        \
    static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, #name)); \
    return next arguments;                                                        \
  }
