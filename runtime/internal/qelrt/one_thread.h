// Whether the process has one thread, for the locks that only a process
// with several needs: the one test both libraries make.
#pragma once

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace qelrt {

// glibc says so cheaply; where nobody says, the process may have several.
inline bool one_thread() {
#if __has_include(<sys/single_threaded.h>)
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

}  // namespace qelrt
