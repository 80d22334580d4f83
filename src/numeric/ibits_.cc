#include "frame/version.h"
#include "numeric/bits.h"

// len bits of word from bit pos. A len over 31 gives the whole word; pos
// and any other len count modulo 32, and bits beyond bit 31 are copies of
// the sign bit.
QEL_EXPORT std::int32_t ibits_(const std::int32_t* word, const std::int32_t* pos,
                               const std::int32_t* len) {
  if (*len > 31) return *word;
  // Arithmetic right shift, as C++20 defines it for negative values.
  const std::int32_t shifted = *word >> modulo_32(*pos);
  return integer_of(bits_of(shifted) & low_bits(modulo_32(*len)));
}
