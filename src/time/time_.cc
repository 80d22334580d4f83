#include <cerrno>
#include <cstdint>
#include <ctime>

#include "frame/version.h"

// Seconds since the epoch. Once they no longer fit 32 bits the result is -1
// with errno EOVERFLOW, as a 32-bit host's time gives it, never a count
// wrapped back to 1901.
extern "C" std::int32_t __time_() {
  const std::int64_t now = std::time(nullptr);
  if (now > INT32_MAX) {
    errno = EOVERFLOW;
    return -1;
  }
  return static_cast<std::int32_t>(now);
}
QEL_WEAK_ALIAS(__time_, time_);
