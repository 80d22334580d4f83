#include "frame/version.h"
#include "numeric/bits.h"

// Logical shift: left for a positive shift, right for a negative one, 0
// once the count reaches 32.
QEL_EXPORT std::int32_t ishft_(const std::int32_t* word, const std::int32_t* shift) {
  if (*shift >= 0) return integer_of(shifted_left(bits_of(*word), bits_of(*shift)));
  if (*shift < -31) return 0;
  return integer_of(bits_of(*word) >> -*shift);
}
