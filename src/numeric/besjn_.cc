/*
 * Computes the order n Bessel function of the first kind.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"

extern "C" float __besjn_(const std::int32_t* n, const float* x) { return jnf(*n, *x); }
QEL_WEAK_ALIAS(__besjn_, besjn_);
