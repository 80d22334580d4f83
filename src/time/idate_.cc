#include <cstdint>
#include <ctime>

#include "frame/version.h"
#include "time/calendar.h"

// Today as day of the month, month from 1 and the full year.
extern "C" void __idate_(std::int32_t* iarray) {
  const std::tm now = local_now();
  iarray[0] = now.tm_mday;
  iarray[1] = now.tm_mon + 1;
  iarray[2] = now.tm_year + 1900;
}
QEL_WEAK_ALIAS(__idate_, idate_);
