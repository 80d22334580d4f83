// Fault injection and counters for tests.
#include "qelrt/testing.h"

#include "export.h"
#include "fault_injection.h"
#include "initialisation.h"
#include "qelrt/unit_record.h"
#include "runtime.h"
#include "units.h"

namespace qelrt::fault_injection {

// Lets tests arm failures and read counts through shared atomics, so no unit need be held to set
// them; zero or false is the unarmed start.
std::atomic<std::int32_t> next_initialisation_failure{0};
std::atomic<std::int32_t> lookup_failure{0};
std::atomic<bool> inline_holds_refused{false};
std::atomic<std::int32_t> flush_failure{0};
std::atomic<std::uint32_t> flush_calls{0};

}  // namespace qelrt::fault_injection

namespace qelrt::testing {

QELRT_EXPORT void fail_next_initialisation(std::int32_t number) {
  fault_injection::next_initialisation_failure.store(number);
}

QELRT_EXPORT void forget_initialisation() {
  __atomic_store_n(&__f90_initio_done, 0, __ATOMIC_RELEASE);
  refresh_direct_lookups();
}

// Stored before the refresh, so that the refresh runs with the new number in place.
QELRT_EXPORT void fail_lookups(std::int32_t number) {
  fault_injection::lookup_failure.store(number);
  refresh_direct_lookups();
}

QELRT_EXPORT void refuse_inline_holds(bool refused) {
  fault_injection::inline_holds_refused.store(refused);
  refresh_direct_lookups();
}

// An injected status makes flush_unit return before write_out: the buffer keeps its bytes and
// unit_output_kept is not set by that call.
QELRT_EXPORT void fail_flushes(std::int32_t number) {
  fault_injection::flush_failure.store(number);
}

QELRT_EXPORT std::uint64_t flush_unit_calls() { return fault_injection::flush_calls.load(); }

// Closed units count too, as records are never freed; 0 also when all_entries has no memory for
// its list.
QELRT_EXPORT std::uint64_t unit_records() { return all_entries().size(); }

// Output merely buffered counts as 0. If a flush of 100 bytes gets 30 out, data_start moves by 30
// and this gives 70, less what take_back drops.
QELRT_EXPORT std::uint64_t kept_output_bytes(std::int64_t unit) {
  const held_unit held(unit);
  if (held.status() != 0) return 0;
  const unit_entry& entry = held.entry();
  if ((entry.state & unit_output_kept) == 0) return 0;
  return static_cast<std::uint64_t>(entry.data_end - entry.data_start);
}

}  // namespace qelrt::testing
