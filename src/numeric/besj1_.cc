/*
 * Computes the order 1 Bessel function of the first kind.
 */
#include <math.h>

#include "frame/version.h"

extern "C" float __besj1_(const float* x) { return j1f(*x); }
QEL_WEAK_ALIAS(__besj1_, besj1_);
