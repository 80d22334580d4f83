#include <unistd.h>

#include <cstdint>

#include "frame/version.h"
#include "unitio/unit_guard.h"

namespace {

// Names this routine to the runtime when it initialises on its behalf.
constexpr std::int32_t isatty_location = 39;

}  // namespace

// 1 when the unit is open on a terminal, else 0; errno is left to the host.
extern "C" std::int32_t __isatty_(const std::int32_t* lunit) {
  // Before initialising: a negative unit is never a terminal.
  if (*lunit < 0) return 0;
  const unit_guard held(*lunit, isatty_location);
  const int descriptor = held.descriptor();
  if (descriptor < 0) return 0;
  return isatty(descriptor) != 0 ? 1 : 0;
}
QEL_WEAK_ALIAS(__isatty_, isatty_);
