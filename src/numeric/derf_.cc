/*
 * Error function in double precision; the result lies from -1 to 1.
 */
#include <cmath>

#include "frame/version.h"

QEL_EXPORT double derf_(const double* x) { return std::erf(*x); }
