// The program's own Fortran runtime (gfortran's libgfortran), when the
// process has one: the units it opened with OPEN and its preconnected 0, 5
// and 6 are reached through its exported, versioned entry points, looked up
// once at run time. libqel has no link dependency on it, so a C program
// without a Fortran runtime simply has none.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The outcome of a search of the process for a runtime the program brings
// (this one, or its OpenMP runtime) and its entry points, which every caller
// makes itself until one of them publishes it. No lock: a child forked in
// the middle of a search in another thread is not left waiting for it.
// Later calls read one flag.
template <typename Found>
class published_search {
 public:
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
};

struct host_fortran_runtime {
  // The unit's descriptor, or -1 when the unit is not open.
  std::int32_t (*unit_descriptor)(const std::int32_t* unit);
  // One character: 0, or -1 at end of file, on error and on a unit not open.
  std::int32_t (*get_character)(const std::int32_t* unit, char* ch, std::size_t ch_len);
  // One character: 0, or -1 on error and on a unit not open.
  std::int32_t (*put_character)(const std::int32_t* unit, const char* ch, std::size_t ch_len);
  // Writes a unit's buffered output; a null unit flushes every unit.
  void (*flush)(const std::int32_t* unit);
  // Positions the unit at its logical position plus offset (whence 1), or
  // from the start (0) or end (2); status 0 or non-zero.
  void (*seek)(const std::int32_t* unit, const std::int64_t* offset, const std::int32_t* whence,
               std::int32_t* status);
  // The logical position (what the unit has read ahead is not counted), or
  // -1 for a unit that is not open or cannot be positioned.
  std::int64_t (*tell)(const std::int32_t* unit);
};

namespace host_runtime_search {
extern published_search<host_fortran_runtime> gfortran;
[[gnu::cold]] const host_fortran_runtime* search();
}  // namespace host_runtime_search

// The process's Fortran runtime, or null when it has none. Searched for on
// the first call; later calls read one flag.
inline const host_fortran_runtime* find_host_fortran_runtime() {
  bool settled = false;
  const host_fortran_runtime* const found = host_runtime_search::gfortran.published(settled);
  return settled ? found : host_runtime_search::search();
}

// Writes the buffered output of every unit of the program's own Fortran
// runtime, gfortran's or flang's (before the process is duplicated, runs a
// command or ends).
void flush_host_units();

// The descriptor of a unit that the process's Fortran runtime has open, or
// -1 (also when there is no such runtime).
inline int host_unit_descriptor(std::int32_t unit) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  return host != nullptr ? host->unit_descriptor(&unit) : -1;
}
