/*
 * Complementary error function, which keeps digits for large x where 1 - erf(x) would cancel to 0.
 */
#include <cmath>

#include "frame/version.h"

QEL_EXPORT double derfc_(const double* x) { return std::erfc(*x); }
