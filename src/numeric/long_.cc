/*
 * Widens an INTEGER*2 to 32 bits with its sign, so -1 stays -1.
 */
#include <cstdint>

#include "frame/version.h"

extern "C" std::int32_t __long_(const std::int16_t* value) { return *value; }
QEL_WEAK_ALIAS(__long_, long_);
