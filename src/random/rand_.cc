#include <atomic>
#include <cstdint>

#include "frame/version.h"
#include "qelrt/after_fork.h"
#include "qelrt/one_thread.h"
#include "qelrt/spin_lock.h"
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
// they take the one sequence, each value once. A draw holds it a few
// nanoseconds: a spin lock. A fork waits for it, and the child gets it back
// free; it takes part from the first draw that takes it.
qelrt::spin_lock draw_lock;
std::atomic<bool> taking_part_in_forks{false};

[[gnu::noinline]] std::int32_t draw_locked(const std::int32_t* flag) {
  if (!taking_part_in_forks.load(std::memory_order_relaxed)) {
    qelrt::after_fork::take_part(qelrt::after_fork::participant::random_draws, &draw_lock, nullptr);
    taking_part_in_forks.store(true, std::memory_order_relaxed);
  }
  draw_lock.take();
  const std::int32_t value = draw_alone(flag);
  draw_lock.give_back();
  return value;
}

// With one thread no other is drawing, and none can start before this
// draw returns: the lock is left out for the whole call.
inline std::int32_t draw(const std::int32_t* flag) {
  return qelrt::one_thread() ? draw_alone(flag) : draw_locked(flag);
}

// When the library is unloaded.
[[gnu::destructor]] void leave_forks() {
  qelrt::after_fork::leave(qelrt::after_fork::participant::random_draws);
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
