// A search of the process for a runtime the program brings, published once.
#pragma once

#include <atomic>

// The outcome of a search of the process for a runtime the program brings
// (this one, or its OpenMP runtime) and its entry points, which every caller
// makes itself until one of them publishes it. No lock: a child forked in
// the middle of a search in another thread is not left waiting for it.
// Later calls read one flag.
template <typename Found>
class published_search {
 public:
  // search searches the process, and publishes here what it finds.
  using search_function = const Found* (*)();
  constexpr explicit published_search(search_function search) : search_(search) {}

  // The runtime, or null when the process has none: what was published or,
  // while nothing is, what a search finds.
  const Found* find() const {
    bool settled = false;
    const Found* const found = published(settled);
    return settled ? found : search_();
  }

  // What was published (null for nothing), with settled set; null and
  // settled false while nothing is.
  const Found* published(bool& settled) const {
    const int known = state_.load(std::memory_order_acquire);
    settled = known == absent || known == present;
    return known == present ? &found_ : nullptr;
  }

  // Publishes what this caller's search found (null: nothing), unless
  // another caller did first, and returns what the caller is to use: the
  // published outcome, so that every later call agrees with it, or its own
  // while another caller is still publishing (one that may be gone, in a
  // forked child).
  const Found* publish(const Found* found) {
    int expected = not_done;
    if (state_.compare_exchange_strong(expected, publishing, std::memory_order_acquire)) {
      if (found != nullptr) found_ = *found;
      state_.store(found != nullptr ? present : absent, std::memory_order_release);
    }
    bool settled = false;
    const Found* const outcome = published(settled);
    if (settled || found == nullptr) return outcome;
    thread_local Found own;
    own = *found;
    return &own;
  }

 private:
  enum : int { not_done, publishing, absent, present };
  std::atomic<int> state_{not_done};
  Found found_{};
  search_function search_;
};
