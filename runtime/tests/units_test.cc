// The unit table: lookup, initialisation, preconnected units and holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "qelrt/connect.h"
#include "qelrt/testing.h"
#include "qelrt/unit_record.h"

namespace {

using qelrt_test::held_unit;
using qelrt_test::scratch_directory;

// Read before main: loading the runtime must not initialise it.
const std::int32_t initio_done_at_load = __f90_initio_done;

// A unit connected for a test (on a file of the scratch directory named
// after it).
void connect_unit(std::int64_t number, const scratch_directory& scratch,
                  qelrt::transfer_path path = qelrt::transfer_path::descriptor) {
  ASSERT_EQ(qelrt::connect_file(number, scratch.path(std::to_string(number)).c_str(),
                                qelrt::access_mode::write, path),
            0);
}

TEST(RuntimeInitialisation, WaitsForFirstUse) { EXPECT_EQ(initio_done_at_load, 0); }

TEST(RuntimeInitialisation, FirstLookupInitialises) {
  qelrt::testing::forget_initialisation();
  EXPECT_EQ(__f90_initio_done, 0);
  held_unit unit(50);
  ASSERT_EQ(unit.status(), 0);
  EXPECT_EQ(__atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE), 1);
}

TEST(RuntimeInitialisation, InjectedFailureIsReportedAndRetriedLater) {
  qelrt::testing::forget_initialisation();
  qelrt::testing::fail_next_initialisation(55);
  unit_record* unit = nullptr;
  EXPECT_EQ(__f90_get_numbered_unit_r(&unit, 50), 55);
  EXPECT_EQ(unit, nullptr);
  EXPECT_EQ(__f90_initio_done, 0);
  EXPECT_EQ(__f90_initio_r(), 0);
  EXPECT_EQ(__f90_initio_done, 1);
}

// Preconnection asks whether each standard stream is a terminal; under a
// test runner none is, and the answer must not reach the caller's errno.
TEST(RuntimeInitialisation, LeavesErrnoAlone) {
  qelrt::testing::forget_initialisation();
  errno = 4321;
  ASSERT_EQ(__f90_initio_r(), 0);
  EXPECT_EQ(errno, 4321);
}

TEST(RuntimeInitialisation, PreconnectsTheStandardStreams) {
  struct standard_unit {
    std::int64_t number;
    std::FILE* stream;
    std::int32_t fd;
    std::uint32_t state;
  };
  const standard_unit cases[] = {
      {0, stderr, 2, unit_open | unit_writable | unit_preconnected},
      {5, stdin, 0, unit_open | unit_readable | unit_preconnected},
      {6, stdout, 1, unit_open | unit_writable | unit_preconnected},
  };
  ASSERT_EQ(__f90_initio_r(), 0);
  for (const standard_unit& expected : cases) {
    SCOPED_TRACE(expected.number);
    held_unit unit(expected.number);
    ASSERT_EQ(unit.status(), 0);
    EXPECT_EQ(unit->state, expected.state);
    EXPECT_EQ(unit->stream, expected.stream);
    EXPECT_EQ(unit->fd, expected.fd);
    EXPECT_EQ(unit->buffer_size, qelrt::default_buffer_size);
    EXPECT_EQ(unit->buffer_base, nullptr);
  }
}

TEST(RuntimeInitialisation, DefaultUnitsAreFiveAndSix) {
  unit_record* input = __f90_get_default_input_unit();
  EXPECT_EQ(input->stream, stdin);
  __f90_release_unit(input);
  unit_record* output = __f90_get_default_output_unit();
  EXPECT_EQ(output->stream, stdout);
  __f90_release_unit(output);
}

TEST(RuntimeInitialisation, RepeatedKeepsUnitsAndReconnectsClosedStandardOnes) {
  scratch_directory scratch;
  ASSERT_NO_FATAL_FAILURE(connect_unit(51, scratch));
  ASSERT_EQ(qelrt::disconnect(0), 0);

  qelrt::testing::forget_initialisation();
  ASSERT_EQ(__f90_initio_r(), 0);
  {
    held_unit kept(51);
    EXPECT_NE(kept->state & unit_open, 0u);
    held_unit standard_error(0);
    EXPECT_EQ(standard_error->stream, stderr);
    EXPECT_NE(standard_error->state & unit_open, 0u);
  }
  EXPECT_EQ(qelrt::disconnect(51), 0);
}

// A million lookups of units never connected leave no record behind.
TEST(RuntimeLookup, UnitNeverConnectedIsClosedAndLeavesNoRecord) {
  ASSERT_EQ(__f90_initio_r(), 0);
  const std::uint64_t records = qelrt::testing::unit_records();
  for (std::int64_t number : {std::int64_t{77}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(number);
    unit_record* unit = nullptr;
    ASSERT_EQ(__f90_get_numbered_unit_r(&unit, number), 0);
    EXPECT_EQ(unit->state, 0u);
    EXPECT_EQ(unit->fd, -1);
    EXPECT_EQ(unit->stream, nullptr);
    EXPECT_EQ(unit->buffer_base, nullptr);
    __f90_release_unit(unit);
  }
  for (std::int64_t number = 1000000; number < 2000000; ++number) {
    unit_record* unit = nullptr;
    ASSERT_EQ(__f90_get_numbered_unit_r(&unit, number), 0);
    __f90_release_unit(unit);
  }
  EXPECT_EQ(qelrt::testing::unit_records(), records);
}

// Connected units are found among many, whatever their numbers: each on
// a descriptor of its own.
TEST(RuntimeLookup, ManyConnectedUnitsAreEachFoundAsThemselves) {
  scratch_directory scratch;
  const std::string path = scratch.path("shared");
  std::vector<std::pair<std::int64_t, int>> connected;
  std::vector<std::int64_t> numbers = {200, 5000, 100000, std::int64_t{1} << 40, 3000000000};
  for (std::int64_t number = 10000; number < 10300; ++number) numbers.push_back(number);
  for (std::int64_t number : numbers) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(qelrt::connect_descriptor(number, fd, qelrt::access_mode::write,
                                        qelrt::transfer_path::descriptor),
              0);
    connected.emplace_back(number, fd);
  }
  for (const auto& [number, fd] : connected) {
    held_unit unit(number);
    ASSERT_EQ(unit.status(), 0);
    ASSERT_NE(unit->state & unit_open, 0u) << number;
    ASSERT_EQ(unit->fd, fd) << number;
  }
  for (const auto& [number, fd] : connected) ASSERT_EQ(qelrt::disconnect(number), 0);
}

TEST(RuntimeLookup, NegativeUnitNumberIsRefused) {
  unit_record* unit = nullptr;
  EXPECT_EQ(__f90_get_numbered_unit_r(&unit, -1), 1001);
  EXPECT_EQ(unit, nullptr);
}

TEST(RuntimeLookup, InjectedFailureHoldsNothing) {
  qelrt::testing::fail_lookups(66);
  unit_record* unit = nullptr;
  EXPECT_EQ(__f90_get_numbered_unit_r(&unit, 52), 66);
  EXPECT_EQ(unit, nullptr);
  qelrt::testing::fail_lookups(0);
  // Nothing was held, so another thread gets the unit at once.
  std::thread([] { EXPECT_EQ(held_unit(52).status(), 0); }).join();
}

TEST(RuntimeHold, BlocksAnotherThreadsLookupUntilRelease) {
  std::atomic<bool> holder_has_unit{false};
  std::atomic<bool> waiter_started{false};
  std::atomic<bool> holder_released{false};
  std::atomic<bool> waiter_saw_release{false};

  scratch_directory scratch;
  ASSERT_EQ(qelrt::connect_file(53, scratch.path("held").c_str(), qelrt::access_mode::write,
                                qelrt::transfer_path::descriptor),
            0);
  std::thread holder([&] {
    unit_record* unit = nullptr;
    ASSERT_EQ(__f90_get_numbered_unit_r(&unit, 53), 0);
    holder_has_unit = true;
    while (!waiter_started) std::this_thread::yield();
    // Gives the waiter time to reach the lock it must wait on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holder_released = true;
    __f90_release_unit(unit);
  });
  while (!holder_has_unit) std::this_thread::yield();
  std::thread waiter([&] {
    waiter_started = true;
    held_unit unit(53);
    waiter_saw_release = holder_released.load();
  });
  holder.join();
  waiter.join();
  EXPECT_TRUE(waiter_saw_release);
  EXPECT_EQ(qelrt::disconnect(53), 0);
}

// Whether another thread could lock stream right now (it unlocks again).
bool lockable_elsewhere(std::FILE* stream) {
  bool locked = false;
  std::thread([&] {
    locked = ftrylockfile(stream) == 0;
    if (locked) funlockfile(stream);
  }).join();
  return locked;
}

TEST(RuntimeHold, IncludesTheUnitsStream) {
  scratch_directory scratch;
  ASSERT_EQ(qelrt::connect_file(54, scratch.path("held").c_str(), qelrt::access_mode::write,
                                qelrt::transfer_path::stream),
            0);
  std::atomic<bool> has_unit{false};
  std::atomic<bool> may_release{false};
  std::FILE* stream = nullptr;
  std::thread holder([&] {
    held_unit unit(54);
    stream = unit->stream;
    has_unit = true;
    while (!may_release) std::this_thread::yield();
  });
  while (!has_unit) std::this_thread::yield();
  EXPECT_NE(ftrylockfile(stream), 0);
  may_release = true;
  holder.join();
  EXPECT_TRUE(lockable_elsewhere(stream));
  EXPECT_EQ(qelrt::disconnect(54), 0);
}

// The library attaches a stream to a descriptor unit the way getfilep_ does:
// locked by itself, then stored, and left for the release to unlock.
TEST(RuntimeHold, ReleaseUnlocksAStreamAttachedDuringTheHold) {
  scratch_directory scratch;
  ASSERT_NO_FATAL_FAILURE(connect_unit(56, scratch));
  std::FILE* attached = nullptr;
  {
    held_unit unit(56);
    ASSERT_EQ(unit->stream, nullptr);
    attached = fdopen(unit->fd, "w");
    ASSERT_NE(attached, nullptr);
    flockfile(attached);
    unit->stream = attached;
  }
  EXPECT_TRUE(lockable_elsewhere(attached));
  // The unit now closes the attached stream, and with it the descriptor.
  EXPECT_EQ(qelrt::disconnect(56), 0);
}

// The inline lookup of qelrt/unit_record.h, for a process with one thread. A test
// that runs after another one started a thread in the same process has
// nothing to show.
using qelrt::one_thread;

// Makes this a process that has had another thread, where inline holds take
// the unit's lock.
void start_another_thread() {
  std::thread([] {}).join();
}

TEST(RuntimeInlineLookup, FindsAConnectedUnitOfAnyNumberInAProcessWithOneThread) {
  if (!one_thread()) GTEST_SKIP() << "this process has had another thread";
  scratch_directory scratch;
  for (const std::int64_t number :
       {std::int64_t{57}, std::int64_t{128}, std::int64_t{100000}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(number);
    qelrt::direct_hold hold;
    EXPECT_FALSE(qelrt::hold_directly(number, hold)) << "not connected yet";
    connect_unit(number, scratch);
    unit_record* record = nullptr;
    {
      held_unit unit(number);
      ASSERT_EQ(unit.status(), 0);
      record = unit.get();
    }
    ASSERT_TRUE(qelrt::hold_directly(number, hold));
    EXPECT_EQ(hold.unit, record);
    EXPECT_EQ(hold.stream_at_lookup, record->stream);
    qelrt::release_directly(hold);
    EXPECT_EQ(qelrt::disconnect(number), 0);
  }
  qelrt::direct_hold hold;
  EXPECT_FALSE(qelrt::hold_directly(-1, hold));
}

TEST(RuntimeInlineLookup, IsRefusedWhileLookupsFailAndBeforeInitialisation) {
  if (!one_thread()) GTEST_SKIP() << "this process has had another thread";
  scratch_directory scratch;
  connect_unit(58, scratch);
  qelrt::direct_hold hold;
  ASSERT_TRUE(qelrt::hold_directly(58, hold));
  qelrt::testing::fail_lookups(1044);
  EXPECT_FALSE(qelrt::hold_directly(58, hold));
  qelrt::testing::fail_lookups(0);
  EXPECT_TRUE(qelrt::hold_directly(58, hold));
  qelrt::testing::forget_initialisation();
  EXPECT_FALSE(qelrt::hold_directly(58, hold));
  { held_unit unit(58); }  // initialises again
  EXPECT_TRUE(qelrt::hold_directly(58, hold));
  EXPECT_EQ(qelrt::disconnect(58), 0);
}

// With several threads an inline hold takes the unit's lock, and only that:
// another thread's inline hold is refused (and left to the runtime, which
// waits) until the release, and the unit's stream stays free.
TEST(RuntimeInlineLookup, TakesTheUnitsLockOnceTheProcessHasAnotherThread) {
  scratch_directory scratch;
  ASSERT_NO_FATAL_FAILURE(connect_unit(59, scratch, qelrt::transfer_path::stream));
  start_another_thread();
  qelrt::direct_hold hold;
  ASSERT_TRUE(qelrt::hold_directly(59, hold));
  EXPECT_TRUE(hold.locked);
  std::thread([] {
    qelrt::direct_hold other;
    EXPECT_FALSE(qelrt::hold_directly(59, other));
  }).join();
  EXPECT_TRUE(lockable_elsewhere(hold.unit->stream));
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    held_unit unit(59);
    EXPECT_TRUE(released.load());
  });
  // Gives the waiter time to reach the lock it must wait on.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  released = true;
  qelrt::release_directly(hold);
  waiter.join();
  std::thread([] {
    qelrt::direct_hold other;
    EXPECT_TRUE(qelrt::hold_directly(59, other));
    qelrt::release_directly(other);
  }).join();
  EXPECT_EQ(qelrt::disconnect(59), 0);
}

// A stream handed to the program is used with stdio's locks: a hold must
// take the stream's lock, which the inline one does not.
TEST(RuntimeInlineLookup, LeavesAUnitWhoseStreamWasHandedOutToTheRuntime) {
  scratch_directory scratch;
  ASSERT_NO_FATAL_FAILURE(connect_unit(61, scratch, qelrt::transfer_path::stream));
  start_another_thread();
  std::FILE* stream = nullptr;
  {
    held_unit unit(61);
    unit->state |= unit_stream_given;
    stream = unit->stream;
  }
  qelrt::direct_hold hold;
  EXPECT_FALSE(qelrt::hold_directly(61, hold));
  {
    held_unit unit(61);
    EXPECT_FALSE(lockable_elsewhere(stream));
  }
  EXPECT_EQ(qelrt::disconnect(61), 0);
  ASSERT_NO_FATAL_FAILURE(connect_unit(61, scratch, qelrt::transfer_path::stream));
  EXPECT_TRUE(qelrt::hold_directly(61, hold)) << "a new connection has not handed it out";
  qelrt::release_directly(hold);
  EXPECT_EQ(qelrt::disconnect(61), 0);
}

// Lookups take no lock of the table: while one thread adds units enough to
// grow it many times, others keep finding theirs, inline and through the
// runtime.
TEST(RuntimeInlineLookup, FindsUnitsWhileAnotherThreadGrowsTheTable) {
  scratch_directory scratch;
  const std::vector<std::int64_t> numbers = {62, 63, 4096, 70000};
  for (std::int64_t number : numbers)
    ASSERT_EQ(qelrt::connect_file(number, scratch.path(std::to_string(number)).c_str(),
                                  qelrt::access_mode::write, qelrt::transfer_path::descriptor),
              0);
  std::atomic<bool> growing{true};
  std::atomic<long> missed{0};
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 3; ++reader)
    readers.emplace_back([&, reader] {
      do {
        for (std::int64_t number : numbers) {
          qelrt::direct_hold hold;
          if (qelrt::hold_directly(number, hold)) {
            if ((hold.unit->state & unit_open) == 0) ++missed;
            qelrt::release_directly(hold);
          } else if (reader == 0) {
            held_unit unit(number);
            if (unit.status() != 0 || (unit->state & unit_open) == 0) ++missed;
          }
        }
      } while (growing);
    });
  const std::string path = scratch.path("grown");
  for (std::int64_t number = 1'000'000; number < 1'020'000; ++number) {
    ASSERT_EQ(qelrt::connect_file(number, path.c_str(), qelrt::access_mode::write,
                                  qelrt::transfer_path::descriptor),
              0);
    ASSERT_EQ(qelrt::disconnect(number), 0);
  }
  growing = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(missed, 0);
  for (std::int64_t number : numbers) EXPECT_EQ(qelrt::disconnect(number), 0);
}

// As ReleaseUnlocksAStreamAttachedDuringTheHold, for a hold taken inline.
TEST(RuntimeInlineLookup, ReleaseUnlocksAStreamAttachedDuringTheHold) {
  if (!one_thread()) GTEST_SKIP() << "this process has had another thread";
  scratch_directory scratch;
  ASSERT_NO_FATAL_FAILURE(connect_unit(60, scratch));
  qelrt::direct_hold hold;
  ASSERT_TRUE(qelrt::hold_directly(60, hold));
  ASSERT_EQ(hold.unit->stream, nullptr);
  std::FILE* attached = fdopen(hold.unit->fd, "w");
  ASSERT_NE(attached, nullptr);
  flockfile(attached);
  hold.unit->stream = attached;
  qelrt::release_directly(hold);
  EXPECT_TRUE(lockable_elsewhere(attached));
  EXPECT_EQ(qelrt::disconnect(60), 0);
}

// A child of fork has only the thread that forked: the runtime's locks that
// other threads held or were taking when it forked (initialisation, the
// table's) are free there, and so are the units those threads held.
TEST(RuntimeFork, ChildFindsTheLocksAndUnitsOfOtherThreadsFree) {
  scratch_directory scratch;
  const pid_t process = fork();
  if (process == 0) {
    // A run that hangs ends by SIGALRM.
    alarm(240);
    const auto use_unit = [&](std::int32_t unit) {
      return qelrt::connect_file(unit, scratch.path(std::to_string(unit)).c_str(),
                                 qelrt::access_mode::write, qelrt::transfer_path::stream) == 0 &&
             qelrt::write_record(unit, "x", 1) == 0 && qelrt::disconnect(unit) == 0;
    };
    const auto initialise_again = [] {
      qelrt::testing::forget_initialisation();
      return __f90_initio_r() == 0;
    };
    if (qelrt::connect_file(61, scratch.path("held").c_str(), qelrt::access_mode::write,
                            qelrt::transfer_path::stream) != 0)
      _exit(1);
    std::atomic<bool> stop{false};
    std::atomic<bool> holding{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      held_unit unit(61);
      holding.store(true);
      while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    threads.emplace_back([&] {
      while (!stop.load())
        if (!initialise_again()) failures.fetch_add(1);
    });
    // Numbers enough for the table to grow now and then.
    threads.emplace_back([&] {
      for (std::int32_t round = 0; !stop.load(); ++round)
        if (!use_unit(100 + round % 64)) failures.fetch_add(1);
    });
    while (!holding.load()) std::this_thread::yield();
    bool child_failed = false;
    for (int round = 0; round < 200 && !child_failed; ++round) {
      const pid_t child = fork();
      if (child == 0) {
        alarm(20);
        if (held_unit(61).status() != 0) _exit(2);
        if (!initialise_again()) _exit(3);
        _exit(use_unit(90) ? 0 : 4);
      }
      int status = 0;
      child_failed = child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                     WEXITSTATUS(status) != 0;
    }
    stop.store(true);
    for (std::thread& thread : threads) thread.join();
    _exit(child_failed ? 5 : failures.load() != 0 ? 6 : 0);
  }
  ASSERT_GT(process, 0);
  int status = 0;
  ASSERT_EQ(waitpid(process, &status, 0), process);
  // 5: a child failed or hung (SIGALRM); 6: a thread's own work failed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
