#include <cstdint>
#include <cstdlib>

#include "frame/version.h"
#include "process/flush_points.h"

// Finishes the units, then ends the process with status.
extern "C" void __exit_(const std::int32_t* status) {
  finish_every_unit();
  std::exit(*status);
}
QEL_WEAK_ALIAS(__exit_, exit_);
