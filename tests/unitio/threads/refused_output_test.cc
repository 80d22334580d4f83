// Output that a signal interrupts or the file refuses: every byte accepted
// with status 0 reaches the file, or a later call on the unit says why not;
// a refusal is reported by the call that meets it, and what is kept
// meanwhile is at most the unit's buffer.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <qelrt/connect.h>
#include <qelrt/testing.h>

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

// ---- Refusals met by the calls that write, and the bound on what is kept

// Runs body in a child process (so that limits stay there) and hands back
// what it measured; nothing when the child did not get that far.
template <typename Outcome>
std::optional<Outcome> measured_in_child(const std::function<Outcome()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const Outcome outcome = body();
    (void)!write(ends[1], &outcome, sizeof outcome);
    _exit(0);
  }
  close(ends[1]);
  Outcome outcome{};
  const bool received = read(ends[0], &outcome, sizeof outcome) == sizeof outcome;
  close(ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || !received) return std::nullopt;
  return outcome;
}

enum class refusing_file { full_device, size_limit };
enum class writer { characters, records };

// A unit buffer of 64 bytes, records of 15 characters and a newline (four
// fill the buffer), and a file size limit of 100 bytes.
constexpr std::uint32_t small_buffer = 64;
constexpr rlim_t size_limit = 100;

char character_of(std::int64_t call) { return static_cast<char>('a' + call % 26); }

std::string record_of(std::int64_t call) {
  std::string text = "record " + std::to_string(call);
  text.resize(15, '.');
  return text;
}

// The file refuses: /dev/full, or a file under a size limit (SIGXFSZ
// ignored, so that the write fails with EFBIG instead).
std::string refused_path(refusing_file file, const scratch_directory& scratch) {
  if (file == refusing_file::full_device) return "/dev/full";
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limited{size_limit, RLIM_INFINITY};
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return "";
  return scratch / "limited";
}

bool lift_size_limit() {
  const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
  return setrlimit(RLIMIT_FSIZE, &lifted) == 0;
}

struct refusal_case {
  const char* name;
  refusing_file file;
  transfer_path path;
  writer kind;
  // The call (1 for the first) that meets the refusal, and what is kept then.
  std::int64_t first_refused;
  std::uint64_t kept;
};

// Characters on the stream path fill the stream's buffer of the unit's
// buffer size, 64: the call after them writes the buffer and meets the
// refusal. On the descriptor path each character goes to the file at once.
// Records fill the unit buffer, and the record that finds it full meets the
// refusal. Under the size limit the second buffer is cut at 100 bytes.
const refusal_case refusal_cases[] = {
    {"characters_stream_full", refusing_file::full_device, transfer_path::stream,
     writer::characters, 65, 64},
    {"characters_stream_limit", refusing_file::size_limit, transfer_path::stream,
     writer::characters, 129, 28},
    {"characters_descriptor_full", refusing_file::full_device, transfer_path::descriptor,
     writer::characters, 1, 0},
    {"characters_descriptor_limit", refusing_file::size_limit, transfer_path::descriptor,
     writer::characters, 101, 0},
    {"records_stream_full", refusing_file::full_device, transfer_path::stream, writer::records, 5,
     64},
    {"records_stream_limit", refusing_file::size_limit, transfer_path::stream, writer::records, 9,
     28},
    {"records_descriptor_full", refusing_file::full_device, transfer_path::descriptor,
     writer::records, 5, 64},
    {"records_descriptor_limit", refusing_file::size_limit, transfer_path::descriptor,
     writer::records, 9, 28},
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.name; }

struct refusal_outcome {
  std::int64_t first_refused = -1;
  std::int32_t first_status = 0;
  std::uint64_t kept = 0;
  // Over the calls after the first refusal.
  std::int64_t later_refused = 0;
  std::uint64_t most_kept_later = 0;
  std::int32_t flush_while_kept = -1;
  // Under the size limit only, once it is lifted.
  std::int32_t flush_once_lifted = -1;
  std::uint64_t kept_once_lifted = 1;
  std::int32_t write_once_lifted = -1;
  std::int32_t disconnect_status = -1;
};

constexpr std::int64_t calls_after_refusal = 20000;

class RefusedWrites : public ::testing::TestWithParam<refusal_case> {
 protected:
  scratch_directory scratch;
};

TEST_P(RefusedWrites, AreReportedByTheCallThatMeetsThemAndWhatIsKeptIsBounded) {
  const refusal_case& c = GetParam();
  const std::optional<refusal_outcome> measured = measured_in_child<refusal_outcome>([&] {
    refusal_outcome outcome;
    const std::string path = refused_path(c.file, scratch);
    if (path.empty() ||
        qelrt::connect_file(unit, path.c_str(), access_mode::write, c.path, small_buffer) != 0)
      return outcome;
    const std::int32_t number = unit;
    const auto write_one = [&](std::int64_t call) -> int {
      if (c.kind == writer::records) {
        const std::string text = record_of(call);
        return qelrt::write_record(unit, text.data(), text.size());
      }
      const char ch = character_of(call);
      return fputc_(&number, &ch, 1);
    };
    std::int64_t call = 0;
    for (; call < 1000 && outcome.first_status == 0; ++call) outcome.first_status = write_one(call);
    outcome.first_refused = call;
    outcome.kept = qelrt::testing::kept_output_bytes(unit);
    for (std::int64_t later = 0; later < calls_after_refusal; ++later) {
      if (write_one(call + later) == outcome.first_status) ++outcome.later_refused;
      outcome.most_kept_later =
          std::max(outcome.most_kept_later, qelrt::testing::kept_output_bytes(unit));
    }
    outcome.flush_while_kept = flush_(&number);
    if (c.file == refusing_file::size_limit) {
      if (!lift_size_limit()) return outcome;
      outcome.flush_once_lifted = flush_(&number);
      outcome.kept_once_lifted = qelrt::testing::kept_output_bytes(unit);
      outcome.write_once_lifted = write_one(-1);
    }
    outcome.disconnect_status = qelrt::disconnect(unit);
    return outcome;
  });
  ASSERT_TRUE(measured.has_value());
  const refusal_outcome& outcome = *measured;
  const int refusal = c.file == refusing_file::full_device ? ENOSPC : EFBIG;
  EXPECT_EQ(outcome.first_status, refusal) << std::strerror(outcome.first_status);
  EXPECT_EQ(outcome.first_refused, c.first_refused);
  EXPECT_EQ(outcome.kept, c.kept);
  // While the file refuses, every later call reports it again and takes
  // nothing: what is kept stays as it was.
  EXPECT_EQ(outcome.later_refused, calls_after_refusal);
  EXPECT_EQ(outcome.most_kept_later, c.kept);
  EXPECT_LE(outcome.most_kept_later, small_buffer);
  EXPECT_EQ(outcome.flush_while_kept, c.kept > 0 ? refusal : 0);
  if (c.file == refusing_file::full_device) {
    // What is kept can never be written: the disconnect says so.
    EXPECT_EQ(outcome.disconnect_status, c.kept > 0 ? ENOSPC : 0);
    return;
  }
  EXPECT_EQ(outcome.flush_once_lifted, 0);
  EXPECT_EQ(outcome.kept_once_lifted, 0u);
  EXPECT_EQ(outcome.write_once_lifted, 0);
  EXPECT_EQ(outcome.disconnect_status, 0);
  // Every call that was told its output was accepted, and only those, in
  // order and once, then the write after the limit was lifted.
  std::string expected;
  for (std::int64_t call = 0; call + 1 < c.first_refused; ++call)
    expected +=
        c.kind == writer::records ? record_of(call) + "\n" : std::string(1, character_of(call));
  expected += c.kind == writer::records ? record_of(-1) + "\n" : std::string(1, character_of(-1));
  EXPECT_EQ(contents(scratch / "limited"), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedWrites, ::testing::ValuesIn(refusal_cases),
                         [](const ::testing::TestParamInfo<refusal_case>& c) {
                           return std::string(c.param.name);
                         });

// Characters and records alternating: whichever call meets the refusal,
// what the earlier calls were told was accepted reaches the file in their
// order once the file takes it again, nothing of the refused calls does,
// and no more than a buffer is kept meanwhile.
class RefusedMixedWrites : public ::testing::TestWithParam<transfer_path> {
 protected:
  scratch_directory scratch;
};

struct mixed_outcome {
  std::int64_t accepted = -1;
  std::uint64_t most_kept = 0;
  std::int64_t later_accepted = -1;
  std::int32_t flush_once_lifted = -1;
  std::int32_t disconnect_status = -1;
};

// Item call of the alternation: a character for even calls, else a record.
std::string mixed_item(std::int64_t call) {
  return call % 2 == 0 ? std::string(1, character_of(call)) : record_of(call) + "\n";
}

TEST_P(RefusedMixedWrites, KeepTheOrderOfWhatWasAccepted) {
  const std::optional<mixed_outcome> measured = measured_in_child<mixed_outcome>([&] {
    mixed_outcome outcome;
    const std::string path = refused_path(refusing_file::size_limit, scratch);
    if (path.empty() ||
        qelrt::connect_file(unit, path.c_str(), access_mode::write, GetParam(), small_buffer) != 0)
      return outcome;
    const std::int32_t number = unit;
    const auto write_one = [&](std::int64_t call) -> int {
      if (call % 2 != 0) {
        const std::string text = record_of(call);
        return qelrt::write_record(unit, text.data(), text.size());
      }
      const char ch = character_of(call);
      return fputc_(&number, &ch, 1);
    };
    std::int64_t call = 0;
    while (call < 1000 && write_one(call) == 0) ++call;
    outcome.accepted = call;
    outcome.later_accepted = 0;
    for (std::int64_t later = 1; later <= 100; ++later) {
      if (write_one(call + later) == 0) ++outcome.later_accepted;
      outcome.most_kept = std::max(outcome.most_kept, qelrt::testing::kept_output_bytes(unit));
    }
    if (!lift_size_limit()) return outcome;
    outcome.flush_once_lifted = flush_(&number);
    outcome.disconnect_status = qelrt::disconnect(unit);
    return outcome;
  });
  ASSERT_TRUE(measured.has_value());
  EXPECT_GT(measured->accepted, 0);
  EXPECT_EQ(measured->later_accepted, 0);
  EXPECT_LE(measured->most_kept, small_buffer);
  EXPECT_EQ(measured->flush_once_lifted, 0);
  EXPECT_EQ(measured->disconnect_status, 0);
  std::string expected;
  for (std::int64_t call = 0; call < measured->accepted; ++call) expected += mixed_item(call);
  EXPECT_EQ(contents(scratch / "limited"), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RefusedMixedWrites,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor),
                         [](const ::testing::TestParamInfo<transfer_path>& path) {
                           return path.param == transfer_path::stream ? "stream" : "descriptor";
                         });

}  // namespace
