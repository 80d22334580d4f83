#include "frame/version.h"
#include "numeric/bits.h"

// word with bit (n modulo 32) set: unlike ibclr_ there is no range test.
QEL_EXPORT std::int32_t ibset_(const std::int32_t* word, const std::int32_t* n) {
  return integer_of(bits_of(*word) | (word_bits{1} << modulo_32(*n)));
}
