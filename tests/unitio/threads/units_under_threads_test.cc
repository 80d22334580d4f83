// Units used by several threads while the process forks, runs commands and
// ends: nothing hangs, and what was written is neither lost nor doubled.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <qelrt/connect.h>

#include "libqel.h"
#include "scratch_directory.h"

namespace {

using namespace std::chrono_literals;

// LeakSanitizer's check at exit can hang in a child forked beside another
// thread (it waits for a thread the child does not have); these children
// are here to show hangs of our own, so they leave it out.
std::atomic<bool> in_forked_child{false};

void mark_forked_child() { in_forked_child.store(true); }

// How a process ended: its exit code, or -1 when it had to be killed after
// the time given (it hung), or -2 when it ended by a signal.
int wait_at_most(pid_t child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(2ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Runs body in a child process of its own and gives how it ended.
int in_child(const std::function<int()>& body, std::chrono::milliseconds limit = 10s) {
  const pid_t child = fork();
  if (child == 0) {
    mark_forked_child();
    _exit(body());
  }
  return wait_at_most(child, limit);
}

TEST(UnitsUnderThreads, ForkWhileAnotherThreadWritesLeavesTheChildFree) {
  scratch_directory scratch;
  const std::string path = scratch / "written";
  const int outcome = in_child(
      [&] {
        const std::int32_t unit = 40;
        if (qelrt::connect_file(unit, path.c_str(), qelrt::access_mode::write,
                                qelrt::transfer_path::stream) != 0)
          return 1;
        std::atomic<bool> stop{false};
        std::thread writer([&] {
          const char ch = 'w';
          while (!stop.load()) fputc_(&unit, &ch, 1);
        });
        int hung = 0;
        for (int round = 0; round < 20; ++round) {
          const std::int32_t child = fork_();
          if (child == 0) {
            mark_forked_child();
            // Clean-up of every unit, the writer's included.
            const std::int32_t done = 0;
            exit_(&done);
            _exit(4);
          }
          if (child < 0) return 2;
          // Only a child that had to be killed hung; a leak checker may change
          // the exit code of one whose writer thread vanished with the fork.
          if (wait_at_most(child, 2s) == -1) ++hung;
        }
        stop.store(true);
        writer.join();
        return hung == 0 ? 0 : 3;
      },
      60s);
  EXPECT_EQ(outcome, 0);
}

// A reader waiting on an input that gives nothing holds the default input
// unit; the flushes of every unit must not wait for it.
TEST(UnitsUnderThreads, ReaderBlockedOnInputStopsNoFlushOfEveryUnit) {
  const int outcome = in_child([] {
    int input[2];
    if (pipe(input) != 0 || dup2(input[0], STDIN_FILENO) != STDIN_FILENO) return 1;
    std::thread reader([] {
      char ch = 0;
      getc_(&ch, 1);
    });
    reader.detach();
    std::this_thread::sleep_for(50ms);
    if (system_("true", 4) != 0) return 2;
    const std::int32_t child = fork_();
    if (child == 0) {
      const std::int32_t done = 0;
      exit_(&done);
      _exit(4);
    }
    // A leak checker may change the exit code of a child forked from a
    // process with another thread; only a hang counts.
    if (child < 0 || wait_at_most(child, 5s) == -1) return 3;
    const std::int32_t done = 0;
    exit_(&done);
    return 4;
  });
  EXPECT_EQ(outcome, 0);
}

// Threads writing records to units of their own and to one shared unit,
// while others fork and the children exit through the flush points: every
// record reaches its file once and whole.
TEST(UnitsUnderThreads, RecordsOfManyWritersArriveWholeAndOnce) {
  scratch_directory scratch;
  constexpr int writers = 4, records = 2000;
  const std::string shared = scratch / "shared";
  ASSERT_EQ(qelrt::connect_file(50, shared.c_str(), qelrt::access_mode::write,
                                qelrt::transfer_path::descriptor),
            0);
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([w] {
      const std::string record = "writer " + std::to_string(w) + " record";
      for (int r = 0; r < records; ++r)
        ASSERT_EQ(qelrt::write_record(50, record.data(), record.size()), 0);
    });
  std::thread forker([] {
    for (int round = 0; round < 10; ++round) {
      const std::int32_t child = fork_();
      if (child == 0) {
        // What the writers finished after fork_'s flush is the parent's.
        mark_forked_child();
        const std::int32_t done = 0;
        exit_(&done);
      }
      if (child > 0) waitpid(child, nullptr, 0);
    }
  });
  for (std::thread& thread : threads) thread.join();
  forker.join();
  ASSERT_EQ(qelrt::disconnect(50), 0);
  std::FILE* file = std::fopen(shared.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::vector<int> seen(writers, 0);
  char line[64];
  int lines = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    ++lines;
    int w = -1;
    char tail[16] = {};
    ASSERT_EQ(std::sscanf(line, "writer %d %15s", &w, tail), 2) << line;
    ASSERT_STREQ(tail, "record");
    ASSERT_TRUE(w >= 0 && w < writers);
    ++seen[static_cast<std::size_t>(w)];
  }
  std::fclose(file);
  EXPECT_EQ(lines, writers * records);
  for (int count : seen) EXPECT_EQ(count, records);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" [[gnu::visibility("default")]] int __lsan_is_turned_off() {
  return in_forked_child.load() ? 1 : 0;
}
#endif
