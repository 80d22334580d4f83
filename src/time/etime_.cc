#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "frame/mutex_hold.h"
#include "frame/runtime.h"
#include "frame/version.h"
#include "time/clocks.h"

namespace {

// Whether etime_ measures wall-clock time: decided by the first call, from
// the environment as it was then.
struct clock_mode {
  std::atomic<std::int32_t> decided{0};
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  std::int32_t wall_clock = 0;
};

constinit clock_mode mode;

// A value counts as a positive count when, past leading white space and
// zeros, a digit 1 to 9 follows; nothing after that digit is looked at.
bool positive_count(const char* value) {
  if (value == nullptr) return false;
  while (*value == ' ' || (*value >= '\t' && *value <= '\r')) ++value;
  while (*value == '0') ++value;
  return *value >= '1' && *value <= '9';
}

bool wall_clock_mode() {
  if (mode.decided.load(std::memory_order_acquire) != 0) return mode.wall_clock != 0;
  const mutex_hold hold(mode.lock);
  if (mode.decided.load(std::memory_order_relaxed) == 0) {
    // OMP_NUM_THREADS is read only when PARALLEL has not chosen wall-clock time.
    mode.wall_clock =
        positive_count(std::getenv("PARALLEL")) || positive_count(std::getenv("OMP_NUM_THREADS"));
    mode.decided.store(1, std::memory_order_release);
  }
  return mode.wall_clock != 0;
}

}  // namespace

// Processor seconds since the process started (user and system into
// tarray), or wall-clock seconds since the runtime's start when the
// environment says the program runs in parallel; -1.0 on a failed reading.
QEL_WEAK float etime_(float* tarray) {
  if (wall_clock_mode()) {
    const std::int64_t elapsed = high_resolution_time() - __f90_start_time;
    const float seconds = static_cast<float>(static_cast<double>(elapsed) / 1000000000.0);
    tarray[0] = seconds;
    tarray[1] = 0.0f;
    return seconds;
  }
  const std::optional<processor_time> now = read_processor_time();
  if (!now) {
    store_processor_pair(tarray, 0.0, 0.0);
    return failed_reading;
  }
  return store_processor_pair(tarray, now->user, now->system);
}
