// The host clocks behind the timing routines: high-resolution real and
// virtual time in nanoseconds, and the process's processor-time pair.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <optional>

// The result of a timing routine whose processor-time reading failed.
inline constexpr float failed_reading = -1.0f;

inline std::int64_t nanoseconds_on(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 +
         static_cast<std::int64_t>(now.tv_nsec);
}

// Real time; the runtime takes its start time stamp on the same clock.
inline std::int64_t high_resolution_time() { return nanoseconds_on(CLOCK_MONOTONIC); }

// Processor time of the calling thread alone.
inline std::int64_t high_resolution_virtual_time() {
  return nanoseconds_on(CLOCK_THREAD_CPUTIME_ID);
}

// User and system time of the process, in seconds.
struct processor_time {
  double user;
  double system;
};

inline std::optional<processor_time> read_processor_time() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1000000.0;
  };
  return processor_time{seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Stores the pair into the caller's two REALs and gives their sum, added
// before the narrowing to single precision.
inline float store_processor_pair(float* pair, double user, double system) {
  pair[0] = static_cast<float>(user);
  pair[1] = static_cast<float>(system);
  return static_cast<float>(user + system);
}
