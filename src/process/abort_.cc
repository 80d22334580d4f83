#include <cstdlib>

#include "frame/version.h"
#include "process/flush_points.h"

// Finishes the units, then ends the process with SIGABRT.
QEL_WEAK void abort_() {
  finish_every_unit();
  std::abort();
}
