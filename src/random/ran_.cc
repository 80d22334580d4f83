#include <cstdint>

#include "frame/version.h"

// A linear congruential draw whose whole state is the caller's seed: the
// seed's new top 24 bits as a fraction in 0.0 to 1 - 2**-24.
extern "C" float __ran_(std::int32_t* seed) {
  const std::uint32_t next = 69069u * static_cast<std::uint32_t>(*seed) + 1u;
  *seed = static_cast<std::int32_t>(next);
  return static_cast<float>(static_cast<double>(next >> 8) * 0x1p-24);
}
QEL_WEAK_ALIAS(__ran_, ran_);
