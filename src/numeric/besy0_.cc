/*
 * Computes the order 0 Bessel function of the second kind.
 */
#include <math.h>

#include "frame/version.h"

extern "C" float __besy0_(const float* x) { return y0f(*x); }
QEL_WEAK_ALIAS(__besy0_, besy0_);
