/*
 * Computes single-precision Y_n(x) with ynf, skipping it for out-of-range values at orders beyond
 * 2048.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"
#include "numeric/bessel_order.h"

extern "C" float __besyn_(const std::int32_t* n, const float* x) {
  return bessel_second_kind(ynf, *n, *x);
}
QEL_WEAK_ALIAS(__besyn_, besyn_);
