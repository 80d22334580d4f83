// The message catalogue, the run-time error report and what the runtime
// captured at program start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "qelrt/errors.h"
#include "qelrt/unit.h"

namespace {

using qelrt_test::file_contents;
using qelrt_test::scratch_directory;

TEST(RuntimeMessages, CatalogueHasTheErrorsItIsAskedFor) {
  for (std::int32_t number :
       {qelrt::error_negative_unit, qelrt::error_empty_name, qelrt::error_not_writable,
        qelrt::error_not_readable, qelrt::error_no_unit}) {
    EXPECT_GE(number, qelrt::first_runtime_error) << number;
    EXPECT_LE(number, qelrt::last_runtime_error) << number;
    ASSERT_NE(__f90_rmsg(number), nullptr) << number;
    EXPECT_NE(std::string(__f90_rmsg(number)), "") << number;
  }
  for (std::int32_t number : {qelrt::error_lock_not_initialised, qelrt::error_lock_wrong_state}) {
    EXPECT_GE(number, qelrt::first_program_error) << number;
    ASSERT_NE(__f90_pmsg(number), nullptr) << number;
    EXPECT_NE(std::string(__f90_pmsg(number)), "") << number;
  }
  ASSERT_NE(__f90_mfmt(qelrt::message_unknown_error), nullptr);
  EXPECT_NE(std::string(__f90_mfmt(qelrt::message_unknown_error)), "");
}

TEST(RuntimeMessages, NumbersWithoutTextGiveNull) {
  // Pairs a catalogue function with a number it has no text for, so that one loop can cover all
  // three catalogues.
  struct lookup {
    const char* (*catalogue)(std::int32_t);
    std::int32_t number;
  };
  // A number may have a text elsewhere and still be null here: 2021 is reported with a text in
  // NamesTheErrorAndTheRoutine, yet __f90_rmsg does not know it.
  const lookup cases[] = {
      {__f90_rmsg, 1999}, {__f90_rmsg, 2021}, {__f90_rmsg, -1001}, {__f90_pmsg, 1001},
      {__f90_pmsg, 2999}, {__f90_mfmt, 9999}, {__f90_mfmt, -13},
  };
  for (const lookup& check : cases)
    EXPECT_EQ(check.catalogue(check.number), nullptr) << check.number;
}

// What the report functions write to descriptor 2 while it points at a file.
template <typename Report>
std::string standard_error_of(Report report) {
  scratch_directory scratch;
  const std::string path = scratch.path("stderr");
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // saved keeps the real standard error open while descriptor 2 points at the file. Once file is
  // closed, descriptor 2 is the one left on the scratch file, and the second dup2 closes that too,
  // so the contents are read after the last write.
  int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  close(file);
  report();
  dup2(saved, STDERR_FILENO);
  close(saved);
  return file_contents(path);
}

TEST(RuntimeReport, NamesTheErrorAndTheRoutine) {
  // The three calls each add their own lines, so the expected text also fixes the order: banner,
  // message, location.
  std::string report = standard_error_of([] {
    const std::int32_t set_lock = 33;
    __f90_banner();
    __f90_write_message(2021);
    __f90_write_loc(&set_lock);
  });
  EXPECT_EQ(report,
            "\n**** Fortran run-time error ****\n"
            "error 2021: OpenMP lock not initialised\n"
            "location: omp_set_lock\n");
}

TEST(RuntimeReport, LocationsByCode) {
  struct location {
    std::int32_t code;
    const char* line;
  };
  // Code 77 has no routine name, so its line falls back to the number itself.
  const location cases[] = {
      {33, "location: omp_set_lock\n"},  {34, "location: omp_unset_lock\n"},
      {35, "location: omp_test_lock\n"}, {36, "location: ttynam\n"},
      {39, "location: isatty\n"},        {77, "location: routine number 77\n"},
  };
  for (const location& check : cases)
    EXPECT_EQ(standard_error_of([&] { __f90_write_loc(&check.code); }), check.line);
}

TEST(RuntimeReport, ErrorWithoutTextGetsTheFallback) {
  // 1999 has no text in __f90_rmsg (see NumbersWithoutTextGiveNull), so the line must be built
  // from the unknown-error message.
  EXPECT_EQ(standard_error_of([] { __f90_write_message(1999); }),
            std::string("error 1999: ") + __f90_mfmt(qelrt::message_unknown_error) + "\n");
}

TEST(RuntimeReport, HostNumberGetsTheHostsText) {
  EXPECT_EQ(standard_error_of([] { __f90_write_message(ENOENT); }),
            "error " + std::to_string(ENOENT) + ": " + std::strerror(ENOENT) + "\n");
}

// Every number has a text and none changes errno; the host's numbers
// without a name keep the number in their text.
TEST(RuntimeErrorText, IsNeverEmptyAndKeepsErrno) {
  // The extremes of the type and the values around 1000 and 2000 are included, so that a lookup by
  // range or by index is tried at its edges.
  const std::int32_t numbers[] = {INT32_MIN, -1,   0,    EINVAL, 999,      1000,
                                  1999,      2000, 2021, 2999,   INT32_MAX};
  for (std::int32_t number : numbers) {
    // EDOM is a marker set afresh for each number: looking up a number without a name may set
    // errno inside the host's library, and the text function has to put it back.
    errno = EDOM;
    const char* text = qelrt::error_text(number);
    EXPECT_EQ(errno, EDOM) << number;
    ASSERT_NE(text, nullptr) << number;
    EXPECT_NE(std::string(text), "") << number;
  }
  EXPECT_EQ(std::string(qelrt::error_text(999)), std::strerror(999));
  EXPECT_EQ(std::string(qelrt::error_text(-1)), std::strerror(-1));
}

// A text made up for a number without a name is the asking thread's alone:
// one buffer for the process would give one thread another's number.
TEST(RuntimeErrorText, IsEachThreadsOwnWhileOthersAsk) {
  // The threads ask for 900 to 907, one number each, 2000 times over, so that their calls overlap
  // and a shared buffer would show another thread's number.
  constexpr int thread_count = 8;
  constexpr int rounds = 2000;
  std::vector<std::string> expected;
  // The expected texts are copied before any thread starts, since strerror may itself use a buffer
  // that the next call overwrites.
  for (int index = 0; index < thread_count; ++index)
    expected.emplace_back(std::strerror(900 + index));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int index = 0; index < thread_count; ++index) {
    threads.emplace_back([&, index] {
      // Mismatches are counted in an atomic and checked once after the joins, instead of reporting
      // up to 16000 failures from the threads.
      for (int round = 0; round < rounds; ++round)
        if (expected[static_cast<std::size_t>(index)] != qelrt::error_text(900 + index)) ++wrong;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The arguments as the kernel holds them, NUL-separated.
std::vector<std::string> command_line() {
  std::string contents = file_contents("/proc/self/cmdline");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument ends in a NUL, the last one too: for "a\0bc\0" start goes 0, 2, 5 and the loop
  // stops at the size, 5. An empty argument has end equal to start and is kept as an empty string.
  while (start < contents.size()) {
    std::size_t end = contents.find('\0', start);
    arguments.push_back(contents.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

// Copied before main, since gtest takes its own flags out of argv.
std::vector<std::string> captured_arguments() {
  std::vector<std::string> arguments;
  // If nothing was captured, the null check gives an empty list, and a null entry becomes
  // "(null)"; either way the comparison fails with a readable difference instead of crashing.
  for (std::int32_t index = 0; __xargv != nullptr && index < __xargc; ++index)
    arguments.emplace_back(__xargv[index] != nullptr ? __xargv[index] : "(null)");
  return arguments;
}

// Initialised during the program's dynamic initialisation, so the runtime must have captured the
// arguments earlier still.
const std::vector<std::string> arguments_at_load = captured_arguments();

TEST(RuntimeStartup, CapturesTheProgramsArguments) { EXPECT_EQ(arguments_at_load, command_line()); }

TEST(RuntimeStartup, RecordsWhenTheProgramStarted) {
  timespec now{};
  // The start time is compared as nanoseconds of the monotonic clock: 5 s and 7 ns make
  // 5000000007. A start time taken from the wall clock would be far greater than this and fail the
  // upper bound.
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::int64_t now_nanoseconds =
      static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  EXPECT_GT(__f90_start_time, 0);
  EXPECT_LE(__f90_start_time, now_nanoseconds);
}

}  // namespace
