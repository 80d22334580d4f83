#include <cstdint>
#include <cstdlib>

#include "frame/runtime.h"
#include "frame/version.h"

// Finishes the units, then ends the process with status.
extern "C" void __exit_(const std::int32_t* status) {
  __f90_cleanup();
  std::exit(*status);
}
QEL_WEAK_ALIAS(__exit_, exit_);
