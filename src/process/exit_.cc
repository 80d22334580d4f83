#include <cstdint>
#include <cstdlib>

#include "frame/version.h"
#include "process/flush_points.h"

// Finishes the units, then ends the process with status.
extern "C" void __exit_(const std::int32_t* status) {
  watch_forks();
  if (forked_from_threads()) exit_forked_child(*status);
  flush_program_units_around_held();
  __f90_cleanup();
  std::exit(*status);
}
QEL_WEAK_ALIAS(__exit_, exit_);
