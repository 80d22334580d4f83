#include <cstdint>

#include "frame/clocks.h"
#include "frame/version.h"

// Nanoseconds of processor time used by the calling thread.
QEL_WEAK std::int64_t gethrvtime_() { return high_resolution_virtual_time(); }
