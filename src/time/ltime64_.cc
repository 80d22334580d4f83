#include <cstdint>

#include "frame/version.h"
#include "time/calendar.h"

// The time array of stime in the local zone for a value from 0 to 2147483647, else
// nine times -1.
extern "C" void __ltime64_(const std::int64_t* stime, std::int32_t* tarray) {
  if (!accepted_time_value(*stime)) return refuse_time_array(tarray);
  store_time_array(static_cast<std::int32_t>(*stime), time_zone::local, tarray);
}
QEL_WEAK_ALIAS(__ltime64_, ltime64_);
