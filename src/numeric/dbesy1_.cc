/*
 * Bessel function of the second kind, order 1; it has a pole at x = 0.
 */
#include <math.h>

#include "frame/version.h"

extern "C" double __dbesy1_(const double* x) { return y1(*x); }
QEL_WEAK_ALIAS(__dbesy1_, dbesy1_);
