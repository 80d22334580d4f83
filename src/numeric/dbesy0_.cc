/*
 * Bessel function of the second kind, order 0; it has a pole at x = 0.
 */
#include <math.h>

#include "frame/version.h"

extern "C" double __dbesy0_(const double* x) { return y0(*x); }
QEL_WEAK_ALIAS(__dbesy0_, dbesy0_);
