// Output that a signal interrupts or the file refuses: every byte accepted
// with status 0 reaches the file, or a later call on the unit says why not.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <qelrt/connect.h>

#include "libqel.h"
#include "scratch_directory.h"

namespace {

using qelrt::access_mode;
using qelrt::transfer_path;

constexpr std::int32_t unit = 60;

// Runs body in a child process, so that signals and limits stay there; its
// exit code, or -1 when it did not exit.
int in_child(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void on_alarm(int) {}

// A reader in a child process that drains the pipe slowly, so that writes
// block and the timer interrupts them; it reports the count it read
// through a pipe of its own.
struct slow_reader {
  pid_t pid = -1;
  int count_pipe[2] = {-1, -1};

  slow_reader(int data_end, int writing_end) {
    if (pipe(count_pipe) != 0) return;
    pid = fork();
    if (pid != 0) {
      close(count_pipe[1]);
      return;
    }
    // Only the writer keeps the pipe open for writing: its close ends input.
    close(writing_end);
    std::int64_t total = 0;
    char block[4096];
    for (ssize_t got; (got = read(data_end, block, sizeof block)) != 0;) {
      if (got > 0) total += got;
      usleep(200);
    }
    (void)!write(count_pipe[1], &total, sizeof total);
    _exit(0);
  }

  std::int64_t bytes_read() {
    std::int64_t total = -1;
    if (read(count_pipe[0], &total, sizeof total) != sizeof total) total = -1;
    waitpid(pid, nullptr, 0);
    close(count_pipe[0]);
    return total;
  }
};

// Writes through the unit while a timer interrupts every 5 ms a handler
// installed without SA_RESTART; gives (bytes accepted, bytes that arrived).
std::pair<std::int64_t, std::int64_t> interrupted_writes(
    transfer_path path, const std::function<bool(std::int32_t)>& write_some) {
  int data[2];
  if (pipe(data) != 0) return {-1, -1};
  slow_reader reader(data[0], data[1]);
  close(data[0]);
  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigaction(SIGALRM, &action, nullptr);
  const itimerval every_5_ms{{0, 5000}, {0, 5000}};
  setitimer(ITIMER_REAL, &every_5_ms, nullptr);
  std::int64_t accepted = 0;
  if (qelrt::connect_descriptor(unit, data[1], access_mode::write, path) != 0) return {-1, -1};
  for (int call = 0; call < 400000; ++call)
    if (write_some(unit)) ++accepted;
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  const std::int32_t number = unit;
  if (flush_(&number) != 0) accepted = -2;
  qelrt::disconnect(unit);
  return {accepted, reader.bytes_read()};
}

class InterruptedOutput : public ::testing::TestWithParam<transfer_path> {};

TEST_P(InterruptedOutput, CharactersAcceptedAllArrive) {
  const int outcome = in_child([] {
    const auto [accepted, arrived] = interrupted_writes(GetParam(), [](std::int32_t number) {
      const char ch = 'c';
      return fputc_(&number, &ch, 1) == 0;
    });
    if (accepted <= 0) return 1;
    return accepted == arrived ? 0 : 2;
  });
  EXPECT_EQ(outcome, 0);
}

TEST_P(InterruptedOutput, RecordsAcceptedAllArrive) {
  const int outcome = in_child([] {
    const std::string record(15, 'r');
    const auto [accepted, arrived] = interrupted_writes(GetParam(), [&](std::int32_t number) {
      return qelrt::write_record(number, record.data(), record.size()) == 0;
    });
    if (accepted <= 0) return 1;
    return accepted * 16 == arrived ? 0 : 2;
  });
  EXPECT_EQ(outcome, 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, InterruptedOutput,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor),
                         [](const ::testing::TestParamInfo<transfer_path>& path) {
                           return path.param == transfer_path::stream ? "stream" : "descriptor";
                         });

// A file size limit refuses the output: each flush says so while it is kept,
// and once the limit is lifted the same output is written, whole.
TEST(RefusedOutput, IsReportedUntilWrittenAndThenWrittenWhole) {
  scratch_directory scratch;
  const std::string path = scratch / "limited";
  const int outcome = in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{100, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return 1;
    if (qelrt::connect_file(unit, path.c_str(), access_mode::write, transfer_path::stream) != 0)
      return 2;
    const std::int32_t number = unit;
    for (int i = 0; i < 300; ++i) {
      const char ch = static_cast<char>('a' + i % 26);
      if (fputc_(&number, &ch, 1) != 0) return 3;
    }
    if (flush_(&number) != EFBIG) return 4;
    if (flush_(&number) != EFBIG) return 5;
    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) return 6;
    if (flush_(&number) != 0) return 7;
    return qelrt::disconnect(unit) == 0 ? 0 : 8;
  });
  ASSERT_EQ(outcome, 0);
  const std::string written = contents(path);
  ASSERT_EQ(written.size(), 300u);
  for (std::size_t i = 0; i < written.size(); ++i)
    ASSERT_EQ(written[i], static_cast<char>('a' + i % 26)) << i;
}

// Output that cannot be written as the process ends is named on standard
// error, by exit_ and by a normal end alike.
TEST(RefusedOutput, AtTheEndOfTheProcessIsReportedOnStandardError) {
  for (const bool through_exit : {true, false}) {
    SCOPED_TRACE(through_exit ? "exit_" : "end of main");
    int error_pipe[2];
    ASSERT_EQ(pipe(error_pipe), 0);
    const int outcome = in_child([&] {
      dup2(error_pipe[1], STDERR_FILENO);
      if (qelrt::connect_file(unit, "/dev/full", access_mode::write, transfer_path::stream) != 0)
        return 1;
      const std::int32_t number = unit;
      const char ch = 'x';
      if (fputc_(&number, &ch, 1) != 0) return 2;
      const std::int32_t status = 0;
      if (through_exit) exit_(&status);
      std::exit(0);
    });
    close(error_pipe[1]);
    std::string reported;
    char block[512];
    for (ssize_t got; (got = read(error_pipe[0], block, sizeof block)) > 0;)
      reported.append(block, static_cast<std::size_t>(got));
    close(error_pipe[0]);
    EXPECT_EQ(outcome, 0);
    EXPECT_NE(reported.find("unit 60: output not written: " + std::string(std::strerror(ENOSPC))),
              std::string::npos)
        << reported;
  }
}

}  // namespace
