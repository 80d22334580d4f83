/*
 * Computes double-precision J_n(x) with jn; in-range values at n = -2^31 come from two lower
 * orders.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"
#include "numeric/bessel_order.h"

extern "C" double __dbesjn_(const std::int32_t* n, const double* x) {
  return bessel_first_kind(jn, *n, *x);
}
QEL_WEAK_ALIAS(__dbesjn_, dbesjn_);
