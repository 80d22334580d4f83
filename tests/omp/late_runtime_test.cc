// A program without OpenMP that loads an OpenMP module with dlopen, local
// scope: the runtime comes in after libqel and only that module sees it.
// The first call to libqel's omp_ routines comes from all the team's
// threads at once, inside the module's parallel region.
#include <dlfcn.h>
#include <libqel.h>

#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "openmp_team.h"

namespace {

TEST(RuntimeLoadedLater, EveryThreadOfItsTeamGetsTheRuntimesAnswers) {
  ASSERT_EQ(dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD), nullptr)
      << "the runtime must not be in the process before the module";
  const run_in_team_function run_in_team = load_team_runner();
  ASSERT_NE(run_in_team, nullptr) << dlerror();
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "GOMP_parallel"), nullptr)
      << "the runtime must be out of the program's global scope";

  team_record record;
  run_in_team(team_size, record_answers, &record);

  ASSERT_EQ(record.recorded.load(std::memory_order_acquire), team_size);
  ASSERT_EQ(record.members.load(), team_size);
  std::set<std::int32_t> thread_numbers;
  for (const team_answers& got : record.seen) {
    thread_numbers.insert(got.thread_num);
    EXPECT_EQ(got.num_threads, team_size);
    EXPECT_EQ(got.in_parallel, 1);
  }
  EXPECT_EQ(thread_numbers, (std::set<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(omp_in_parallel_(), 0);
}

}  // namespace
