// A lock of one word for work of a few nanoseconds (a draw of IRAND):
// taken with one exchange and given back with one store, where a pthread
// mutex makes two atomic operations and two calls. A waiter yields the
// processor while the word stays taken, so that a holder that lost its
// processor gets it back (spinning on the word first only slows the holder
// down: measured with 8 threads drawing at once).
#pragma once

#include <sched.h>

#include <atomic>

namespace qelrt {

class spin_lock {
 public:
  void take() {
    while (taken_.exchange(true, std::memory_order_acquire))
      while (taken_.load(std::memory_order_relaxed)) sched_yield();
  }
  void give_back() { taken_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> taken_{false};
};

}  // namespace qelrt
