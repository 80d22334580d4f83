/*
 * REAL*16 complementary error function, through whichever host routine real16.h selects.
 */
#include "frame/version.h"
#include "numeric/real16.h"

QEL_WEAK real16 qerfc_(const real16* x) { return erfc_real16(*x); }
