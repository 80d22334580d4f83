/*
 * Computes the order 1 Bessel function of the second kind.
 */
#include <math.h>

#include "frame/version.h"

extern "C" float __besy1_(const float* x) { return y1f(*x); }
QEL_WEAK_ALIAS(__besy1_, besy1_);
