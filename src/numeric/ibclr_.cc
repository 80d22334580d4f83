#include "frame/version.h"
#include "numeric/bits.h"

// word with bit n cleared; word itself for an invalid n.
extern "C" std::int32_t __ibclr_(const std::int32_t* word, const std::int32_t* n) {
  return with_bit(*word, *n, false);
}
QEL_WEAK_ALIAS(__ibclr_, ibclr_);
QEL_WEAK_ALIAS(__ibclr_, jibclr_);
