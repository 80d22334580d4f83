#include <cstdlib>

#include "frame/runtime.h"
#include "frame/version.h"

// Finishes the units, then ends the process with SIGABRT.
QEL_WEAK void abort_() {
  __f90_cleanup();
  std::abort();
}
