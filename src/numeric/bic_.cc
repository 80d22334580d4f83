#include "frame/version.h"
#include "numeric/bits.h"

// Clears bit n of word; an invalid n leaves word as it was.
QEL_WEAK void bic_(const std::int32_t* n, std::int32_t* word) {
  *word = with_bit(*word, *n, false);
}
