// A team of the OpenMP module (openmp_module.cc), loaded with dlopen in a
// scope of its own, and what each of its threads answers of libqel's omp_
// routines.
#pragma once

#include <dlfcn.h>
#include <libqel.h>

#include <array>
#include <atomic>
#include <cstdint>

inline constexpr int team_size = 4;

struct team_answers {
  std::int32_t thread_num = -1;
  std::int32_t num_threads = -1;
  std::int32_t in_parallel = -1;
};

struct team_record {
  std::atomic<int> members{0};
  std::array<team_answers, team_size> seen;
  // Counts the slots written. The region's end orders them before the
  // checks too, but ThreadSanitizer cannot see the runtime's barrier.
  std::atomic<int> recorded{0};
};

// The body each thread of the team runs.
inline void record_answers(void* data) {
  auto& record = *static_cast<team_record*>(data);
  const team_answers got{omp_get_thread_num_(), omp_get_num_threads_(), omp_in_parallel_()};
  const int slot = record.members.fetch_add(1);
  if (slot < team_size) record.seen[static_cast<std::size_t>(slot)] = got;
  record.recorded.fetch_add(1, std::memory_order_release);
}

using run_in_team_function = void (*)(int threads, void (*body)(void*), void* data);

// The module's run_in_team, loaded with its runtime in a scope of their
// own; null (dlerror says why) when it cannot be.
inline run_in_team_function load_team_runner() {
  void* const module = dlopen(OPENMP_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<run_in_team_function>(dlsym(module, "run_in_team"));
}
