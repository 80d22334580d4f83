/*
 * Flips all 32 bits of an INTEGER, so 0 gives -1.
 */
#include "frame/version.h"

#include <cstdint>

extern "C" std::int32_t __not_(const std::int32_t* a) { return ~*a; }
QEL_WEAK_ALIAS(__not_, not_);
