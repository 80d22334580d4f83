#include "frame/version.h"
#include "numeric/bits.h"

// LOGICAL*2 test of bit n (0 to 15) of an INTEGER*2.
QEL_WEAK std::int16_t bitest_(const std::int16_t* word, const std::int16_t* n) {
  return bit_is_set<std::int16_t>(*word, *n);
}
