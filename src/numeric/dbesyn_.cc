/*
 * Bessel function of the second kind for an integer order n, through the host's yn.
 */
#include <math.h>

#include <cstdint>

#include "frame/version.h"

extern "C" double __dbesyn_(const std::int32_t* n, const double* x) { return yn(*n, *x); }
QEL_WEAK_ALIAS(__dbesyn_, dbesyn_);
