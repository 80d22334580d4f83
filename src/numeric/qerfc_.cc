#include "frame/real16.h"
#include "frame/version.h"

QEL_WEAK real16 qerfc_(const real16* x) { return erfc_real16(*x); }
