#include <sys/time.h>
#include <time.h>

#include "frame/version.h"
#include "time/calendar.h"

// Local seconds since midnight less origin; no wrap at midnight, so an
// origin taken on an earlier day gives a negative value.
extern "C" float __secnds_(const float* origin) {
  const time_t t = time(nullptr);
  const tm local = broken_down(t, time_zone::local);
  timeval now{};
  gettimeofday(&now, nullptr);
  // Single precision throughout, in this order; (now.tv_sec - t) takes in a
  // second boundary passed between the two readings.
  float seconds =
      static_cast<float>(local.tm_hour) * 3600.0f + static_cast<float>(local.tm_min) * 60.0f;
  seconds += static_cast<float>(local.tm_sec);
  seconds += static_cast<float>(now.tv_sec - t);
  seconds += static_cast<float>(static_cast<double>(now.tv_usec) / 1000000.0);
  return seconds - *origin;
}
QEL_WEAK_ALIAS(__secnds_, secnds_);
