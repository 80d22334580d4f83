#include <cerrno>

#include "frame/version.h"

// The error number left by the last failing routine (host numbers and the
// runtime's numbers of 1000 and above alike).
extern "C" int __ierrno_() { return errno; }
QEL_WEAK_ALIAS(__ierrno_, ierrno_);
