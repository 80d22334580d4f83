// Character transfers that a signal interrupts: a timer's handler installed
// without SA_RESTART makes the host's blocked reads and writes fail with
// EINTR, and fgetc_ and fputc_ make them again, so that a loop that stops at
// the first status other than 0 sees every byte, on every path.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "interrupted_io.h"
#include "unit_fixtures.h"

namespace {

// The host reads and writes that a signal interrupted in this process.
std::atomic<long> interrupted_calls{0};

template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ssize_t counted(ssize_t result) {
  if (result == -1 && errno == EINTR) interrupted_calls.fetch_add(1);
  return result;
}

}  // namespace

// The runtime's calls of read and write come here first.
extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* bytes, size_t count) {
  static const auto next = next_definition<ssize_t (*)(int, void*, size_t)>("read");
  return counted(next(fd, bytes, count));
}

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* bytes,
                                                                size_t count) {
  static const auto next = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
  return counted(next(fd, bytes, count));
}

namespace {

using namespace unit_test;

const auto* const threaded_process = ::testing::AddGlobalTestEnvironment(new ThreadedProcess);

// Every byte value but a few, so that a byte taken twice or skipped shows.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 251);
  return bytes;
}

struct read_case {
  const char* name;
  transfer_path path;
  // The unit's stream handed to the program (getfilep_): a stream of the C
  // library's own on the unit's descriptor, which reports an interrupted
  // read as an error.
  bool stream_handed_out;
};

const read_case read_cases[] = {
    {"descriptor", transfer_path::descriptor, false},
    {"stream", transfer_path::stream, false},
    {"stream_handed_out", transfer_path::descriptor, true},
};

void PrintTo(const read_case& c, std::ostream* out) { *out << c.name; }

class InterruptedReads : public UnitTest, public ::testing::WithParamInterface<read_case> {};

TEST_P(InterruptedReads, GiveEveryByteOnceThenTheEndOfTheFile) {
  const read_case& c = GetParam();
  const std::string sent = pattern(3000);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A small buffer: many refills, each a read that may wait.
  ASSERT_EQ(qelrt::connect_descriptor(unit, ends[0], access_mode::read, c.path, 16), 0);
  if (c.stream_handed_out) {
    ASSERT_NE(getfilep_(&unit), -1);
  }
  slow_writer writer(ends, sent);
  const long interrupted_before = interrupted_calls.load();
  const long alarms_before = interrupting_timer::alarms();
  std::string received;
  int status = 0;
  {
    const interrupting_timer timer;
    char ch = 0;
    while ((status = get(unit, ch)) == 0) received.push_back(ch);
  }
  EXPECT_TRUE(writer.wrote_all());
  EXPECT_EQ(status, end_of_file) << std::strerror(status);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_EQ(received, sent);
  EXPECT_GT(interrupting_timer::alarms(), alarms_before);
  // The C library's own stream reads past the calls counted here.
  if (!c.stream_handed_out) {
    EXPECT_GT(interrupted_calls.load(), interrupted_before);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, InterruptedReads, ::testing::ValuesIn(read_cases),
                         [](const ::testing::TestParamInfo<read_case>& c) {
                           return std::string(c.param.name);
                         });

// Runs body in a child process, so that its standard input stays there: its
// exit code, or -1 when it did not exit.
int in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// getc_ reads the default input unit, which the runtime connects to the
// host's standard input, or that input itself once the unit is closed:
// either way a stream of the C library's own.
TEST_F(UnitTest, InterruptedGetcGivesEveryByteOfStandardInput) {
  for (const bool unit_open : {true, false}) {
    SCOPED_TRACE(unit_open ? "the default input unit" : "standard input");
    const int failed_step = in_child([unit_open] {
      const std::string sent = pattern(3000);
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[0], STDIN_FILENO) != STDIN_FILENO) return 1;
      clearerr(stdin);
      if (!unit_open && qelrt::disconnect(5) != 0) return 3;
      slow_writer writer(ends, sent);
      close(ends[0]);
      std::string received;
      int status = 0;
      {
        const interrupting_timer timer;
        char ch = 0;
        while ((status = getc_(&ch, 1)) == 0) received.push_back(ch);
      }
      if (!writer.wrote_all()) return 4;
      if (status != end_of_file) return 5;
      return received == sent ? 0 : 6;
    });
    EXPECT_EQ(failed_step, 0);
  }
}

// A reader in a child process that waits until the writer waits (the pipe
// is full, or has taken nothing for 5 ms), then 2 ms more, so that a signal
// comes meanwhile, and then drains the pipe: however fast the writer is,
// its writes wait. It ends with 0 when it read exactly the pattern of size
// bytes.
class slow_reader {
 public:
  slow_reader(const int ends[2], int capacity, std::size_t size) {
    child_ = fork();
    if (child_ == 0) {
      close(ends[1]);
      const std::string expected = pattern(size);
      std::string got;
      static char block[1 << 16];
      for (;;) {
        if (writer_waits(ends[0], capacity)) usleep(2000);
        const ssize_t count = ::read(ends[0], block, sizeof block);
        if (count == 0) break;
        if (count < 0 && errno != EINTR) _exit(1);
        if (count > 0) got.append(block, static_cast<std::size_t>(count));
      }
      _exit(got == expected ? 0 : 2);
    }
    close(ends[0]);
  }

  // The child's exit code, or -1.
  int outcome() {
    int status = 0;
    pid_t waited;
    do {
      waited = waitpid(child_, &status, 0);
    } while (waited == -1 && errno == EINTR);
    return waited == child_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Watches the pipe until the writer waits on it (true) or has closed its
  // end (false).
  static bool writer_waits(int fd, int capacity) {
    int last = -1;
    for (int unchanged = 0; unchanged < 50; usleep(100)) {
      pollfd end{fd, POLLIN, 0};
      int available = 0;
      if (poll(&end, 1, 0) < 0 || (end.revents & POLLHUP) != 0) return false;
      if (ioctl(fd, FIONREAD, &available) != 0) return false;
      if (available >= capacity) return true;
      unchanged = available == last && available > 0 ? unchanged + 1 : 0;
      last = available;
    }
    return true;
  }

  pid_t child_ = -1;
};

class InterruptedWrites : public PathTest {};

TEST_P(InterruptedWrites, AcceptEveryByteAndAllArrive) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The smallest pipe the host allows: it fills often.
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  const std::size_t size = 12 * static_cast<std::size_t>(capacity);
  const std::string sent = pattern(size);
  ASSERT_EQ(qelrt::connect_descriptor(unit, ends[1], access_mode::write, GetParam(), 16), 0);
  slow_reader reader(ends, capacity, size);
  const long interrupted_before = interrupted_calls.load();
  std::size_t accepted = 0;
  int status = 0;
  {
    const interrupting_timer timer;
    while (accepted < size && (status = put(unit, sent[accepted])) == 0) ++accepted;
    if (status == 0) status = flush(unit);
  }
  EXPECT_EQ(status, 0) << std::strerror(status);
  EXPECT_EQ(accepted, size);
  EXPECT_GT(interrupted_calls.load(), interrupted_before);
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(reader.outcome(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, InterruptedWrites,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

}  // namespace
