#include "frame/version.h"
#include "numeric/bits.h"

// Sets bit n of word for any non-zero state, clears it for 0; an invalid n
// leaves word as it was.
QEL_WEAK void setbit_(const std::int32_t* n, std::int32_t* word, const std::int32_t* state) {
  *word = with_bit(*word, *n, *state != 0);
}
