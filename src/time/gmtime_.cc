#include <cstdint>

#include "frame/version.h"
#include "time/calendar.h"

// The time array of stime in UTC.
extern "C" void __gmtime_(const std::int32_t* stime, std::int32_t* tarray) {
  store_time_array(*stime, time_zone::utc, tarray);
}
QEL_WEAK_ALIAS(__gmtime_, gmtime_);
