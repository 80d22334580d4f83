#include <cstdint>

#include "frame/version.h"
#include "time/calendar.h"

// The time array of stime in UTC for a value from 0 to 2147483647, else
// nine times -1.
extern "C" void __gmtime64_(const std::int64_t* stime, std::int32_t* tarray) {
  if (!accepted_time_value(*stime)) return refuse_time_array(tarray);
  store_time_array(static_cast<std::int32_t>(*stime), time_zone::utc, tarray);
}
QEL_WEAK_ALIAS(__gmtime64_, gmtime64_);
