/*
 * Bessel function of the first kind, order 0, through the host's j0.
 */
#include <math.h>

#include "frame/version.h"

extern "C" double __dbesj0_(const double* x) { return j0(*x); }
QEL_WEAK_ALIAS(__dbesj0_, dbesj0_);
