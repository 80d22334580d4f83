/*
 * Computes the order 0 Bessel function of the first kind.
 */
#include <math.h>

#include "frame/version.h"

extern "C" float __besj0_(const float* x) { return j0f(*x); }
QEL_WEAK_ALIAS(__besj0_, besj0_);
