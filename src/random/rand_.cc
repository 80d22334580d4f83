#include <pthread.h>

#include <cstdint>

#include "frame/version.h"
#include "qelrt/one_thread.h"
#include "random/random.h"

namespace {

// The one buffer of irand_, rand_ and drand_, so their draws interleave in
// a single sequence. 256 bytes always select type 4.
std::uint32_t state[64];

constexpr double draw_range = 2147483647.0;

// A non-zero flag restarts the sequence from that seed; null (an omitted
// optional argument) or 0 takes the next value.
std::int32_t draw_alone(const std::int32_t* flag) {
  if (flag != nullptr && *flag != 0)
    __initstate(static_cast<std::uint32_t>(*flag), state, static_cast<std::int32_t>(sizeof state));
  return __random();
}

// Serialises the draws and re-seeds of several threads, so that together
// they take the one sequence, each value once.
pthread_mutex_t draw_lock = PTHREAD_MUTEX_INITIALIZER;

[[gnu::noinline]] std::int32_t draw_locked(const std::int32_t* flag) {
  pthread_mutex_lock(&draw_lock);
  const std::int32_t value = draw_alone(flag);
  pthread_mutex_unlock(&draw_lock);
  return value;
}

// With one thread no other is drawing, and none can start before this
// draw returns: the lock is left out for the whole call.
inline std::int32_t draw(const std::int32_t* flag) {
  return qelrt::one_thread() ? draw_alone(flag) : draw_locked(flag);
}

}  // namespace

// A draw in 0 to 2147483647.
extern "C" std::int32_t __irand_(const std::int32_t* flag) { return draw(flag); }
QEL_WEAK_ALIAS(__irand_, irand_);

// A draw scaled to 0.0 to 1.0; the top 65 draws round up to 1.0.
extern "C" float __rand_(const std::int32_t* flag) {
  return static_cast<float>(draw(flag) / draw_range);
}
QEL_WEAK_ALIAS(__rand_, rand_);

// A draw scaled to 0.0 to 1.0 in double precision.
extern "C" double __drand_(const std::int32_t* flag) { return draw(flag) / draw_range; }
QEL_WEAK_ALIAS(__drand_, drand_);
