/*
 * Bessel function of the first kind, order 1, through the host's j1.
 */
#include <math.h>

#include "frame/version.h"

extern "C" double __dbesj1_(const double* x) { return j1(*x); }
QEL_WEAK_ALIAS(__dbesj1_, dbesj1_);
