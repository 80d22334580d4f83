// The runtime's own view of a unit: the public record and the bookkeeping
// beside it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "qelrt/unit_record.h"

namespace qelrt {

struct kept_stream;

// What one hold took, so that the release gives back exactly that even when
// a thread was started in between.
struct hold_state {
  bool took_unit_lock = false;
  // The thread that took the lock: a child of fork keeps only its own holds.
  pthread_t holder{};
  std::FILE* stream_at_lookup = nullptr;
  bool took_stream_lock = false;
};

// Entries are created on first lookup and never freed while the process
// runs, so a pointer to one stays valid for good.
struct unit_entry : lockable_record {
  explicit constexpr unit_entry(std::int64_t unit_number) : number(unit_number) { fd = -1; }

  std::int64_t number;
  hold_state hold;
  // False for the preconnected standard streams, which outlive every unit.
  bool owns_file = false;
  // Terminals and standard error show each record as it is written.
  bool flush_each_record = false;
  // Whether the unit is connected for writing. Read without a hold by the
  // flushes of every unit: a unit that cannot hold output is not waited for
  // while another thread has it (a reader blocked on its input, say).
  std::atomic<bool> may_hold_output{false};
  // The far end of the stream the runtime made for the unit, or null
  // (kept_output.h).
  kept_stream* kept_output = nullptr;
};

inline unit_entry* entry_of(unit_record* unit) { return static_cast<unit_entry*>(unit); }

}  // namespace qelrt
