#include "frame/version.h"
#include "numeric/bits.h"

// Sets bit n of word; an invalid n leaves word as it was.
QEL_WEAK void bis_(const std::int32_t* n, std::int32_t* word) { *word = with_bit(*word, *n, true); }
