// The faults that tests arm through qelrt/testing.h, as the runtime reads
// them. Only the test build of the runtime (QELRT_FAULT_INJECTION) has
// them; the shipped one reads constants and exports no hooks.
#pragma once

#include <cstdint>

#ifdef QELRT_FAULT_INJECTION
#include <atomic>
#endif

namespace qelrt::fault_injection {

#ifdef QELRT_FAULT_INJECTION

extern std::atomic<std::int32_t> next_initialisation_failure;
extern std::atomic<std::int32_t> lookup_failure;
extern std::atomic<bool> inline_holds_refused;
extern std::atomic<std::int32_t> flush_failure;
// 32 bits, lock-free on every host: a wider one takes a lock of libatomic's
// on 32-bit PowerPC, which a child forked beside a flushing thread can find
// taken for good.
extern std::atomic<std::uint32_t> flush_calls;

// The status armed for the next initialisation, disarmed by the reading.
inline std::int32_t take_initialisation_failure() {
  return next_initialisation_failure.exchange(0);
}
inline std::int32_t lookup_failure_status() { return lookup_failure.load(); }
inline bool inline_holds_allowed() { return !inline_holds_refused.load(); }
// Counts the flush as well.
inline std::int32_t flush_failure_status() {
  flush_calls.fetch_add(1);
  return flush_failure.load();
}

#else

constexpr std::int32_t take_initialisation_failure() { return 0; }
constexpr std::int32_t lookup_failure_status() { return 0; }
constexpr bool inline_holds_allowed() { return true; }
constexpr std::int32_t flush_failure_status() { return 0; }

#endif

}  // namespace qelrt::fault_injection
