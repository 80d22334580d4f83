// Forks from one thread while other threads take every lock that the fork
// handlers hold: a command's signal state, the flush points', the runtime's
// initialisation and its unit table. Every child gets them all back free.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libqel.h>
#include <qelrt/connect.h>
#include <qelrt/testing.h>
#include <qelrt/unit.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.h"

namespace {

// LeakSanitizer's check at exit can hang in a child forked beside other
// threads (it waits for threads the child does not have); these children
// are here to show hangs of our own.
std::atomic<bool> in_forked_child{false};

// A round that hangs, in the fork or in its child, ends the run: the child
// is killed, and the run ends with status 3.
volatile sig_atomic_t current_child = 0;
void give_up(int) {
  if (current_child > 0) kill(current_child, SIGKILL);
  _exit(3);
}

bool run_command(const char* command) { return system_(command, std::strlen(command)) == 0; }

// A unit connected to path, written and disconnected.
bool use_unit(std::int32_t unit, const std::string& path) {
  return qelrt::connect_file(unit, path.c_str(), qelrt::access_mode::write,
                             qelrt::transfer_path::stream) == 0 &&
         qelrt::write_record(unit, "x", 1) == 0 && qelrt::disconnect(unit) == 0;
}

bool initialise_again() {
  qelrt::testing::forget_initialisation();
  return __f90_initio_r() == 0;
}

// What a child does with each lock at once, then how it ends: 0 when all
// of it worked.
[[noreturn]] void use_every_lock_and_exit(const std::string& path) {
  in_forked_child.store(true);
  current_child = 0;
  if (!run_command("exit 0")) _exit(1);
  if (!use_unit(90, path)) _exit(2);
  if (__f90_flush_all() != 0) _exit(3);
  if (!initialise_again()) _exit(4);
  const std::int32_t done = 0;
  exit_(&done);
  _exit(5);
}

}  // namespace

TEST(ForksBesideThreads, ChildrenGetEveryLockOfBothLibrariesBackFree) {
  scratch_directory scratch;
  constexpr int rounds = 300;
  const pid_t process = fork();
  if (process == 0) {
    in_forked_child.store(true);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    const auto busy = [&](auto work) {
      return std::thread([&, work] {
        for (int round = 0; !stop.load(); ++round)
          if (!work(round)) failures.fetch_add(1);
      });
    };
    std::vector<std::thread> threads;
    threads.push_back(busy([](int) { return run_command("exit 0"); }));
    // Numbers enough for the table to grow now and then.
    threads.push_back(busy([&](int round) {
      return use_unit(100 + round % 64, scratch / ("unit" + std::to_string(round % 64)));
    }));
    threads.push_back(busy([](int) { return initialise_again(); }));
    signal(SIGALRM, give_up);
    for (int round = 0; round < rounds; ++round) {
      alarm(60);
      const std::int32_t child = fork_();
      if (child == 0) use_every_lock_and_exit(scratch / ("child" + std::to_string(round)));
      current_child = child;
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child || status != 0) {
        std::fprintf(stderr, "round %d: child %d, wait status %d\n", round, child, status);
        _exit(1);
      }
      current_child = 0;
      alarm(0);
    }
    stop.store(true);
    for (std::thread& thread : threads) thread.join();
    _exit(failures.load() == 0 ? 0 : 2);
  }
  ASSERT_GT(process, 0);
  int status = 0;
  ASSERT_EQ(waitpid(process, &status, 0), process);
  // 1: a child failed; 2: a thread's own work failed; 3: a round hung.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" [[gnu::visibility("default")]] int __lsan_is_turned_off() {
  return in_forked_child.load() ? 1 : 0;
}
#endif
