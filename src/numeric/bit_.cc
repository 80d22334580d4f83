#include "frame/version.h"
#include "numeric/bits.h"

// Whether bit n of word is set; the two routines differ in argument order.
extern "C" std::int32_t __bit_(const std::int32_t* n, const std::int32_t* word) {
  return bit_is_set<std::int32_t>(*word, *n);
}
QEL_WEAK_ALIAS(__bit_, bit_);

extern "C" std::int32_t __f95_bjtest_(const std::int32_t* word, const std::int32_t* n) {
  return bit_is_set<std::int32_t>(*word, *n);
}
QEL_WEAK_ALIAS(__f95_bjtest_, btest_);
QEL_WEAK_ALIAS(__f95_bjtest_, bjtest_);
