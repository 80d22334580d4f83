#include <cstdint>

#include "frame/mutex_hold.h"
#include "frame/version.h"
#include "time/clocks.h"

namespace {

// The reading that the next call measures from; zero at load, so the first
// call measures from the start of the process.
struct previous_reading {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  double system = 0.0;
  double user = 0.0;
  // Set by a failed reading: the next successful call still reports -1.0.
  std::int32_t failure_mark = 0;
};

constinit previous_reading previous;

}  // namespace

// User and system seconds since the previous call into tarray; their sum,
// or -1.0 when this reading or the one before it failed.
QEL_WEAK float dtime_(float* tarray) {
  const mutex_hold hold(previous.lock);
  const std::optional<processor_time> now = read_processor_time();
  if (!now) {
    previous.failure_mark = 1;
    store_processor_pair(tarray, 0.0, 0.0);
    return failed_reading;
  }
  const float result =
      store_processor_pair(tarray, now->user - previous.user, now->system - previous.system);
  previous.user = now->user;
  previous.system = now->system;
  if (previous.failure_mark != 0) {
    previous.failure_mark = 0;
    return failed_reading;
  }
  return result;
}
