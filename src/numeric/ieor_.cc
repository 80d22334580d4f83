/*
 * Bitwise exclusive or of two INTEGER values: 6 and 3 give 5.
 */
#include "frame/version.h"

#include <cstdint>

extern "C" std::int32_t __ieor_(const std::int32_t* a, const std::int32_t* b) { return *a ^ *b; }
QEL_WEAK_ALIAS(__ieor_, ieor_);
