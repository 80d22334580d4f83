// Elapsed, processor and high-resolution time, called as a Fortran compiler
// calls them. The state of dtime_ and etime_ is process-wide and fixed by
// their first calls, so every test of theirs runs in a child process.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qelrt/unit.h>

#include "libqel.h"

// getrusage answers from usage_reading while a test sets it, else from the
// host.
static int (*usage_reading)(rusage* usage) = nullptr;
extern "C" __attribute__((visibility("default"))) int getrusage(int who, rusage* usage) {
  if (usage_reading != nullptr) return usage_reading(usage);
  using function = int (*)(int, rusage*);
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "getrusage"));
  return next(who, usage);
}

// time and gettimeofday give fixed readings while fixed_clock.active is set.
static struct {
  bool active;
  time_t time_reading;
  timeval day_reading;
} fixed_clock;
extern "C" __attribute__((visibility("default"))) time_t time(time_t* result) {
  if (!fixed_clock.active) {
    using function = time_t (*)(time_t*);
    static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "time"));
    return next(result);
  }
  if (result != nullptr) *result = fixed_clock.time_reading;
  return fixed_clock.time_reading;
}
extern "C" __attribute__((visibility("default"))) int gettimeofday(timeval* __restrict now,
                                                                   void* __restrict zone) {
  if (!fixed_clock.active) {
    using function = int (*)(timeval*, void*);
    static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "gettimeofday"));
    return next(now, zone);
  }
  *now = fixed_clock.day_reading;
  return 0;
}

namespace {

using pair = std::array<float, 2>;

std::int64_t nanoseconds_on(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Spends this many nanoseconds of the given processor clock.
void busy_for(std::int64_t nanoseconds, clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  const std::int64_t start = nanoseconds_on(clock);
  while (nanoseconds_on(clock) - start < nanoseconds) {
  }
}

// Runs body in a child process, so that it meets dtime_ and etime_ as a
// fresh process would, with an environment of its own.
void in_child(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    body();
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed";
}

void set_or_unset(const char* name, const char* value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
}

rusage usage_of(std::int64_t user_microseconds, std::int64_t system_microseconds) {
  rusage usage{};
  usage.ru_utime.tv_sec = static_cast<time_t>(user_microseconds / 1000000);
  usage.ru_utime.tv_usec = static_cast<suseconds_t>(user_microseconds % 1000000);
  usage.ru_stime.tv_sec = static_cast<time_t>(system_microseconds / 1000000);
  usage.ru_stime.tv_usec = static_cast<suseconds_t>(system_microseconds % 1000000);
  return usage;
}

// A processor-time reading far from anything the test process has used.
int distinct_usage(rusage* usage) {
  *usage = usage_of(1000'500'000, 7'250'000);
  return 0;
}
constexpr pair distinct_pair{1000.5f, 7.25f};
constexpr float distinct_sum = 1007.75f;

int failing_usage(rusage*) {
  errno = EFAULT;
  return -1;
}

bool etime_measures_wall_clock() {
  usage_reading = distinct_usage;
  pair tarray{};
  return etime_(tarray.data()) != distinct_sum;
}

// The result is the pair's sum, up to the rounding of each element.
void expect_sum_of_pair(float result, const pair& tarray) {
  EXPECT_NEAR(result, tarray[0] + tarray[1], 1e-5 * result + 1e-7);
}

TEST(ProcessorTime, FirstReadingCountsFromProcessStart) {
  in_child([] {
    unsetenv("PARALLEL");
    unsetenv("OMP_NUM_THREADS");
    busy_for(30'000'000);
    pair first{}, total{}, again{};
    const float result = dtime_(first.data());
    const float sum = etime_(total.data());
    const float next = dtime_(again.data());
    EXPECT_GE(result, 0.015f);
    expect_sum_of_pair(result, first);
    expect_sum_of_pair(sum, total);
    // etime_ read just after: the same pair, give or take the moment between.
    for (int i : {0, 1}) {
      EXPECT_GE(total[i], first[i]);
      EXPECT_LT(total[i] - first[i], 0.05f);
    }
    EXPECT_GE(next, 0.0f);
    EXPECT_LT(next, 0.05f);
    expect_sum_of_pair(next, again);
  });
}

TEST(ProcessorTime, NextReadingMeasuresFromThePrevious) {
  in_child([] {
    unsetenv("PARALLEL");
    unsetenv("OMP_NUM_THREADS");
    pair tarray{};
    busy_for(20'000'000);
    const float first = dtime_(tarray.data());
    busy_for(30'000'000);
    const float second = dtime_(tarray.data());
    const float total = etime_(tarray.data());
    EXPECT_GE(second, 0.015f);
    EXPECT_LE(first + second, total + 1e-4f);
    EXPECT_LT(total - (first + second), 0.05f);
  });
}

TEST(ProcessorTime, FailedReadingMarksTheNextResult) {
  struct step {
    bool fails;
    std::int64_t user_microseconds, system_microseconds;
    pair tarray;
    float result;
  };
  static constexpr step steps[] = {
      {false, 2'000'000, 1'000'000, {2.0f, 1.0f}, 3.0f},
      {true, 0, 0, {0.0f, 0.0f}, -1.0f},
      // Measured from the last good reading, but still reported as failed.
      {false, 2'500'000, 1'250'000, {0.5f, 0.25f}, -1.0f},
      {false, 3'000'000, 1'500'000, {0.5f, 0.25f}, 0.75f},
  };
  static std::size_t current = 0;
  in_child([] {
    usage_reading = [](rusage* usage) {
      if (steps[current].fails) return failing_usage(usage);
      *usage = usage_of(steps[current].user_microseconds, steps[current].system_microseconds);
      return 0;
    };
    for (current = 0; current < std::size(steps); ++current) {
      SCOPED_TRACE(current);
      pair tarray{9.0f, 9.0f};
      EXPECT_EQ(dtime_(tarray.data()), steps[current].result);
      EXPECT_EQ(tarray, steps[current].tarray);
    }
  });
}

TEST(ProcessorTime, ConcurrentCallsAreServedOneAfterAnother) {
  // Every reading is a fixed step past the one before, so each call sees
  // exactly one step when no other call came between its reading and its
  // update of the saved times.
  static std::atomic<std::int32_t> readings{0};
  in_child([] {
    usage_reading = [](rusage* usage) {
      const std::int64_t n = ++readings;
      *usage = usage_of(n * 250'000, n * 125'000);
      return 0;
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&wrong] {
        for (int i = 0; i < 500; ++i) {
          pair tarray{};
          if (dtime_(tarray.data()) != 0.375f || tarray != pair{0.25f, 0.125f}) ++wrong;
        }
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
  });
}

TEST(ClockMode, ChosenByPositiveCounts) {
  struct environment {
    const char* parallel;  // nullptr: unset
    const char* omp_num_threads;
    bool wall_clock;
  };
  static constexpr environment cases[] = {
      {"4", nullptr, true},
      {"0016", nullptr, true},
      {"2x", nullptr, true},
      {" 8", nullptr, true},
      {"\t\n\v\f\r7", nullptr, true},
      {"", nullptr, false},
      {"0", nullptr, false},
      {"000", nullptr, false},
      {"+4", nullptr, false},
      {"-4", nullptr, false},
      {"0 5", nullptr, false},
      {"0", "4", true},
      {nullptr, "0016", true},
      {"2", "0", true},
      {nullptr, nullptr, false},
      {"0", "0", false},
      {"+4", "+4", false},
      {"", "", false},
  };
  for (const environment& e : cases) {
    SCOPED_TRACE(testing::Message()
                 << "PARALLEL=" << (e.parallel ? e.parallel : "(unset)")
                 << " OMP_NUM_THREADS=" << (e.omp_num_threads ? e.omp_num_threads : "(unset)"));
    in_child([&e] {
      set_or_unset("PARALLEL", e.parallel);
      set_or_unset("OMP_NUM_THREADS", e.omp_num_threads);
      EXPECT_EQ(etime_measures_wall_clock(), e.wall_clock);
    });
  }
}

TEST(ClockMode, FixedByTheFirstCall) {
  for (const bool parallel_at_first : {false, true}) {
    SCOPED_TRACE(parallel_at_first);
    in_child([parallel_at_first] {
      unsetenv("OMP_NUM_THREADS");
      set_or_unset("PARALLEL", parallel_at_first ? "4" : nullptr);
      EXPECT_EQ(etime_measures_wall_clock(), parallel_at_first);
      set_or_unset("PARALLEL", parallel_at_first ? nullptr : "4");
      setenv("OMP_NUM_THREADS", parallel_at_first ? "0" : "4", 1);
      EXPECT_EQ(etime_measures_wall_clock(), parallel_at_first);
    });
  }
}

TEST(ClockMode, WallClockCountsFromTheRuntimeStart) {
  in_child([] {
    setenv("PARALLEL", "4", 1);
    pair tarray{9.0f, 9.0f};
    const std::int64_t before = nanoseconds_on(CLOCK_MONOTONIC) - __f90_start_time;
    const float result = etime_(tarray.data());
    const std::int64_t after = nanoseconds_on(CLOCK_MONOTONIC) - __f90_start_time;
    EXPECT_GE(result, static_cast<float>(before * 1e-9) * (1 - 1e-6f));
    EXPECT_LE(result, static_cast<float>(after * 1e-9) * (1 + 1e-6f));
    EXPECT_EQ(tarray, (pair{result, 0.0f}));
  });
}

TEST(ClockMode, ProcessorTimeIsTheProcessReading) {
  in_child([] {
    unsetenv("PARALLEL");
    unsetenv("OMP_NUM_THREADS");
    usage_reading = distinct_usage;
    pair tarray{};
    EXPECT_EQ(etime_(tarray.data()), distinct_sum);
    EXPECT_EQ(tarray, distinct_pair);
    // No earlier reading is kept: it counts from the process start again.
    EXPECT_EQ(etime_(tarray.data()), distinct_sum);
    usage_reading = failing_usage;
    EXPECT_EQ(etime_(tarray.data()), -1.0f);
    EXPECT_EQ(tarray, (pair{0.0f, 0.0f}));
  });
}

TEST(HighResolutionTime, IsMonotonicOnTheStartTimeClock) {
  const std::int64_t before = nanoseconds_on(CLOCK_MONOTONIC);
  const std::int64_t first = gethrtime_();
  const std::int64_t second = gethrtime_();
  const std::int64_t after = nanoseconds_on(CLOCK_MONOTONIC);
  EXPECT_LE(before, first);
  EXPECT_LE(first, second);
  EXPECT_LE(second, after);
  // Nanoseconds on the same clock: the program started a little earlier.
  EXPECT_LE(__f90_start_time, before);
  EXPECT_LT(before - __f90_start_time, std::int64_t{3600} * 1'000'000'000);
}

TEST(HighResolutionTime, VirtualTimeCountsThisThreadsWorkOnly) {
  const std::int64_t start = gethrvtime_();
  busy_for(30'000'000, CLOCK_THREAD_CPUTIME_ID);
  const std::int64_t worked = gethrvtime_();
  EXPECT_GE(worked - start, 30'000'000);
  std::thread([] { busy_for(100'000'000, CLOCK_THREAD_CPUTIME_ID); }).join();
  EXPECT_LT(gethrvtime_() - worked, 50'000'000);
}

// Local time two hours east of UTC, whatever the machine's zone.
class SecondsSinceMidnight : public testing::Test {
 protected:
  static constexpr time_t local_offset = 2 * 3600;
  void SetUp() override {
    setenv("TZ", "QEL-2", 1);
    tzset();
  }
  void TearDown() override { fixed_clock.active = false; }
};

TEST_F(SecondsSinceMidnight, ComeFromOneReadingInSinglePrecision) {
  // 2023-11-14 00:00:00 local time.
  static constexpr time_t midnight = 1699920000 - local_offset;
  struct reading {
    time_t local;          // what time gives, as seconds past midnight
    time_t later_seconds;  // how far gettimeofday's second is past it
    suseconds_t microseconds;
    float origin;
    float expected;
  };
  static constexpr reading cases[] = {
      {13 * 3600 + 45 * 60 + 30, 0, 250000, 0.0f, 49530.25f},
      // A second boundary passed between the two readings.
      {13 * 3600 + 45 * 60 + 29, 1, 250000, 0.0f, 49530.25f},
      // The fraction is added in single precision before the origin is taken off.
      {13 * 3600 + 45 * 60 + 30, 0, 123457, 49530.0f, 0.125f},
      {23 * 3600 + 59 * 60 + 59, 0, 750000, 0.0f, 86399.75f},
      // No wrap at midnight: the origin was taken the day before.
      {24 * 3600, 0, 500000, 86399.0f, -86398.5f},
  };
  for (const reading& r : cases) {
    SCOPED_TRACE(testing::Message() << r.local << " s, origin " << r.origin);
    fixed_clock = {true,
                   midnight + r.local,
                   {midnight + r.local + r.later_seconds, r.microseconds}};
    EXPECT_EQ(secnds_(&r.origin), r.expected);
  }
}

TEST_F(SecondsSinceMidnight, FollowTheLocalClock) {
  const auto since_midnight = [](time_t t) {
    return static_cast<float>((t + local_offset) % 86400);
  };
  const float origin = 0.0f;
  const time_t before = time(nullptr);
  const float result = secnds_(&origin);
  const time_t after = time(nullptr);
  if (since_midnight(after) < since_midnight(before)) GTEST_SKIP() << "the day turned";
  EXPECT_GE(result, since_midnight(before));
  // time may lag the finer clock by a tick, and the sum rounds to 1/128 s.
  EXPECT_LE(result, since_midnight(after) + 2.0f);
}

}  // namespace
