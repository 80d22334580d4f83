#include <cstdint>
#include <ctime>

#include "frame/version.h"
#include "time/calendar.h"

// The local clock of now as hour, minute and second.
extern "C" void __itime_(std::int32_t* iarray) {
  const std::tm now = local_now();
  iarray[0] = now.tm_hour;
  iarray[1] = now.tm_min;
  iarray[2] = now.tm_sec;
}
QEL_WEAK_ALIAS(__itime_, itime_);
