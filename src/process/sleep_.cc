#include <time.h>

#include <cstdint>

#include "frame/version.h"

// The seconds left unslept, rounded up: a sleep a signal cut short never
// reports 0, which would say it slept it all (the C library's sleep rounds
// down). A negative time does not sleep: read unsigned it would be a sleep
// of decades.
extern "C" std::int32_t __sleep_(const std::int32_t* itime) {
  if (*itime <= 0) return 0;
  const timespec wanted{static_cast<time_t>(*itime), 0};
  timespec left{};
  if (nanosleep(&wanted, &left) == 0) return 0;
  const auto seconds = static_cast<std::int32_t>(left.tv_sec);
  return left.tv_nsec > 0 || seconds == 0 ? seconds + 1 : seconds;
}
QEL_WEAK_ALIAS(__sleep_, sleep_);
