/*
 * Computes double-precision Y_n(x) with yn, called directly for orders from -2048 to 2048.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"
#include "numeric/bessel_order.h"

extern "C" double __dbesyn_(const std::int32_t* n, const double* x) {
  return bessel_second_kind(yn, *n, *x);
}
QEL_WEAK_ALIAS(__dbesyn_, dbesyn_);
