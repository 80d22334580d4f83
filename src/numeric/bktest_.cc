#include "frame/version.h"
#include "numeric/bits.h"

// LOGICAL*8 test of bit n (0 to 63) of an INTEGER*8.
QEL_WEAK std::int64_t bktest_(const std::int64_t* word, const std::int64_t* n) {
  return bit_is_set<std::int64_t>(*word, *n);
}
