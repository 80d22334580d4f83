#include "frame/real16.h"
#include "frame/version.h"

QEL_WEAK real16 qerf_(const real16* x) { return erf_real16(*x); }
