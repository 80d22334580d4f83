#include <unistd.h>

#include <cstdint>

#include "frame/version.h"

// The seconds left unslept. A negative time does not sleep: read unsigned it
// would be a sleep of decades.
extern "C" std::int32_t __sleep_(const std::int32_t* itime) {
  if (*itime <= 0) return 0;
  return static_cast<std::int32_t>(sleep(static_cast<unsigned>(*itime)));
}
QEL_WEAK_ALIAS(__sleep_, sleep_);
