#include <cstdint>

#include "frame/version.h"

// The low 16 bits as a signed value: out-of-range values wrap, unchecked.
extern "C" std::int16_t __short_(const std::int32_t* value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value));
}
QEL_WEAK_ALIAS(__short_, short_);
