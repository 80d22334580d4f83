#include <cstdint>

#include "frame/version.h"
#include "time/clocks.h"

// Nanoseconds of real time, on the clock of the runtime's start time stamp.
QEL_WEAK std::int64_t gethrtime_() { return high_resolution_time(); }
