/*
 * Computes single-precision J_n(x) with jnf; underflow at orders beyond 2048 gives a signed zero.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"
#include "numeric/bessel_order.h"

extern "C" float __besjn_(const std::int32_t* n, const float* x) {
  return bessel_first_kind(jnf, *n, *x);
}
QEL_WEAK_ALIAS(__besjn_, besjn_);
