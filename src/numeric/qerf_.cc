/*
 * REAL*16 error function; real16.h picks erfl or erfq by the width of long double.
 */
#include "frame/version.h"
#include "numeric/real16.h"

QEL_WEAK real16 qerf_(const real16* x) { return erf_real16(*x); }
