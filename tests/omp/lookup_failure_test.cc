// The OpenMP runtime of the process looked for while the dynamic linker
// cannot open it (it failed to allocate): that is not taken for a process
// without a runtime. The test program's own dlopen, which libqel calls,
// fails on demand.
#include <dlfcn.h>

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>
#include <libqel.h>

#include "openmp_team.h"

namespace {

// Opens still to fail; negative: every one.
std::atomic<int> opens_to_fail{0};
std::atomic<long> opens{0};

bool fail_this_open() {
  int left = opens_to_fail.load();
  while (left != 0)
    if (left < 0 || opens_to_fail.compare_exchange_weak(left, left - 1)) return true;
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode) {
  ++opens;
  if (fail_this_open()) return nullptr;
  using open_function = void* (*)(const char*, int);
  static const auto next = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, "dlopen"));
  return next(file, mode);
}

namespace {

TEST(OpenMPRuntimeLookup, AFailedOpenIsNotTakenForNoRuntime) {
  const run_in_team_function run_in_team = load_team_runner();
  ASSERT_NE(run_in_team, nullptr) << dlerror();
  struct row {
    const char* what;
    int opens_failing;
    std::int32_t max_threads;
  };
  // With every open failing the call cannot reach the runtime and answers
  // as a one-thread program; with one failing, it goes on and reaches it;
  // then the runtime found is kept, and no open is made any more. The test
  // runs with OMP_NUM_THREADS set to the team's size.
  const row rows[] = {
      {"every open fails", -1, 1},
      {"one open fails", 1, team_size},
      {"no open fails", 0, team_size},
  };
  for (const row& r : rows) {
    const long opens_before = opens.load();
    opens_to_fail.store(r.opens_failing);
    const std::int32_t max_threads = omp_get_max_threads_();
    opens_to_fail.store(0);
    EXPECT_EQ(max_threads, r.max_threads) << r.what;
    if (r.opens_failing == 0) {
      EXPECT_EQ(opens.load(), opens_before) << r.what;
    }
  }
  // Every thread of a team then gets the runtime's answers.
  team_record record;
  run_in_team(team_size, record_answers, &record);
  ASSERT_EQ(record.recorded.load(std::memory_order_acquire), team_size);
  for (const team_answers& got : record.seen) EXPECT_EQ(got.num_threads, team_size);
}

}  // namespace
