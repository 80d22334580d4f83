/*
 * Computes the order n Bessel function of the second kind.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"

extern "C" float __besyn_(const std::int32_t* n, const float* x) { return ynf(*n, *x); }
QEL_WEAK_ALIAS(__besyn_, besyn_);
