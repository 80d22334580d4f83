#include <cstdint>

#include "frame/version.h"
#include "time/clocks.h"

// Nanoseconds of processor time used by the calling thread.
QEL_WEAK std::int64_t gethrvtime_() { return high_resolution_virtual_time(); }
