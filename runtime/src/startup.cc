// What the runtime captures when the program starts: the only code that runs
// at load time.
#include <cstdint>
#include <ctime>

#include "export.h"

extern "C" {
QELRT_EXPORT std::int32_t __xargc = 0;
QELRT_EXPORT char** __xargv = nullptr;
QELRT_EXPORT std::int64_t __f90_start_time = 0;
}

namespace {

std::int64_t monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 +
         static_cast<std::int64_t>(now.tv_nsec);
}

void capture_program_start(int argc, char** argv, char** /* envp */) {
  __xargc = argc;
  __xargv = argv;
  __f90_start_time = monotonic_nanoseconds();
}

// glibc hands argc, argv and envp to the .init_array entries of shared
// objects as well as of the program.
[[gnu::section(".init_array"), gnu::used]] void (*capture_at_start)(int, char**,
                                                                    char**) = capture_program_start;

}  // namespace
