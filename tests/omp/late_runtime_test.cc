// A program without OpenMP that loads an OpenMP module with dlopen, local
// scope: the runtime comes in after libqel and only that module sees it.
// The first call to libqel's omp_ routines comes from all the team's
// threads at once, inside the module's parallel region.
#include <dlfcn.h>
#include <libqel.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

namespace {

constexpr int team = 4;

struct answers {
  std::int32_t thread_num = -1;
  std::int32_t num_threads = -1;
  std::int32_t in_parallel = -1;
};

struct team_record {
  std::atomic<int> members{0};
  std::array<answers, team> seen;
  // Counts the slots written. The region's end orders them before the
  // checks too, but ThreadSanitizer cannot see the runtime's barrier.
  std::atomic<int> recorded{0};
};

void answer(void* data) {
  auto& record = *static_cast<team_record*>(data);
  const answers got{omp_get_thread_num_(), omp_get_num_threads_(), omp_in_parallel_()};
  const int slot = record.members.fetch_add(1);
  if (slot < team) record.seen[static_cast<std::size_t>(slot)] = got;
  record.recorded.fetch_add(1, std::memory_order_release);
}

TEST(RuntimeLoadedLater, EveryThreadOfItsTeamGetsTheRuntimesAnswers) {
  ASSERT_EQ(dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD), nullptr)
      << "the runtime must not be in the process before the module";
  void* module = dlopen(OPENMP_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "GOMP_parallel"), nullptr)
      << "the runtime must be out of the program's global scope";
  using run_in_team_function = void (*)(int, void (*)(void*), void*);
  const auto run_in_team = reinterpret_cast<run_in_team_function>(dlsym(module, "run_in_team"));
  ASSERT_NE(run_in_team, nullptr) << dlerror();

  team_record record;
  run_in_team(team, answer, &record);

  ASSERT_EQ(record.recorded.load(std::memory_order_acquire), team);
  ASSERT_EQ(record.members.load(), team);
  std::set<std::int32_t> thread_numbers;
  for (const answers& got : record.seen) {
    thread_numbers.insert(got.thread_num);
    EXPECT_EQ(got.num_threads, team);
    EXPECT_EQ(got.in_parallel, 1);
  }
  EXPECT_EQ(thread_numbers, (std::set<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(omp_in_parallel_(), 0);
}

}  // namespace
