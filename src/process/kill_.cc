/*
 * Sends signum to pid, to the caller's process group when pid is 0; signum 0 only checks.
 */
#include <signal.h>

#include <cstdint>

#include "frame/status.h"
#include "frame/version.h"

extern "C" std::int32_t __kill_(const std::int32_t* pid, const std::int32_t* signum) {
  return host_status(kill(*pid, *signum));
}
QEL_WEAK_ALIAS(__kill_, kill_);
