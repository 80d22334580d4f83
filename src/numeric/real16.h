// The host's math functions for REAL*16 (the format is in frame/width.h).
#pragma once

#include "frame/width.h"

#if __LDBL_MANT_DIG__ > 64
#include <cmath>
inline real16 erf_real16(real16 x) { return erfl(x); }
inline real16 erfc_real16(real16 x) { return erfcl(x); }
#else
#include <quadmath.h>
inline real16 erf_real16(real16 x) { return erfq(x); }
inline real16 erfc_real16(real16 x) { return erfcq(x); }
#endif
