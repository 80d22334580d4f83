// The host's math functions for REAL*16 (the format is in frame/width.h).
#pragma once

#include "frame/width.h"

#if __LDBL_MANT_DIG__ > 64
#include <cmath>
inline real16 erf_real16(real16 x) { return erfl(x); }
inline real16 erfc_real16(real16 x) { return erfcl(x); }
#else
// libquadmath's, which is opened at the first call (real16.cc). Where it
// cannot be opened: a NaN, with errno ELIBACC.
real16 erf_real16(real16 x);
real16 erfc_real16(real16 x);
#endif
