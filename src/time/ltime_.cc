#include <cstdint>

#include "frame/version.h"
#include "time/calendar.h"

// The time array of stime in the local zone.
extern "C" void __ltime_(const std::int32_t* stime, std::int32_t* tarray) {
  store_time_array(*stime, time_zone::local, tarray);
}
QEL_WEAK_ALIAS(__ltime_, ltime_);
