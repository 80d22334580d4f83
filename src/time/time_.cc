#include <cerrno>
#include <cstdint>
#include <ctime>

#include "frame/version.h"

// Called through the GOT, not the PLT: the routine is little more than this
// call, which the C library hands on to the kernel's vDSO.
extern "C" std::time_t time(std::time_t* result) noexcept __attribute__((noplt));

namespace {

[[gnu::noinline, gnu::cold]] std::int32_t overflowed() {
  errno = EOVERFLOW;
  return -1;
}

}  // namespace

// Seconds since the epoch. Once they no longer fit 32 bits the result is -1
// with errno EOVERFLOW, as a 32-bit host's time gives it, never a count
// wrapped back to 1901.
extern "C" std::int32_t __time_() {
  const std::int64_t now = time(nullptr);
  if (now > INT32_MAX) return overflowed();
  return static_cast<std::int32_t>(now);
}
QEL_WEAK_ALIAS(__time_, time_);
