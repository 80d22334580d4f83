#include <signal.h>
#include <unistd.h>

#include <cstdint>

#include "frame/version.h"

// Sets an alarm of time seconds with proc as the SIGALRM handler (called
// with the signal number by value); the seconds left on the earlier alarm.
extern "C" std::int32_t __alarm_(const std::int32_t* time, void (*proc)(int)) {
  // Pushed far away, an earlier alarm cannot fire before proc is in place.
  const unsigned left = alarm(1000);
  if (*time != 0) signal(SIGALRM, proc);
  alarm(static_cast<unsigned>(*time));
  return static_cast<std::int32_t>(left);
}
QEL_WEAK_ALIAS(__alarm_, alarm_);
