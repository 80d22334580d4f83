// The faults that tests arm through qelrt/testing.h, as the runtime reads
// them.
#pragma once

#include <atomic>
#include <cstdint>

namespace qelrt::fault_injection {

extern std::atomic<std::int32_t> next_initialisation_failure;
extern std::atomic<std::int32_t> lookup_failure;
extern std::atomic<std::int32_t> flush_failure;
extern std::atomic<std::uint64_t> flush_calls;

}  // namespace qelrt::fault_injection
