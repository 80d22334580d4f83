// The message catalogue, the run-time error report and what the runtime
// captured at program start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "fixtures.h"
#include "qelrt/unit.h"

namespace {

using qelrt_test::file_contents;
using qelrt_test::scratch_directory;

TEST(RuntimeMessages, CatalogueHasTheErrorsItIsAskedFor) {
  for (std::int32_t number : {1001, 1021, 1028, 1029, 1056}) {
    // ASSERT ends the test on null, before the next line builds a string from it, which would be
    // undefined.
    ASSERT_NE(__f90_rmsg(number), nullptr) << number;
    EXPECT_NE(std::string(__f90_rmsg(number)), "") << number;
  }
  for (std::int32_t number : {2021, 2022}) {
    ASSERT_NE(__f90_pmsg(number), nullptr) << number;
    EXPECT_NE(std::string(__f90_pmsg(number)), "") << number;
  }
  ASSERT_NE(__f90_mfmt(13), nullptr);
  EXPECT_NE(std::string(__f90_mfmt(13)), "");
}

TEST(RuntimeMessages, NumbersWithoutTextGiveNull) {
  struct lookup {
    const char* (*catalogue)(std::int32_t);
    std::int32_t number;
  };
  // The catalogues do not answer for each other: 2021 has a text in __f90_pmsg but none in
  // __f90_rmsg, and 1001 the other way round. The sign counts too, so -1001 is not taken for 1001.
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
  int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  // Descriptor 2 still refers to the file, so the report has somewhere to go.
  close(file);
  report();
  // Restoring descriptor 2 closes the file. What the report wrote must have left its buffers by
  // now: anything flushed later would go to the real standard error and be absent from the result.
  dup2(saved, STDERR_FILENO);
  close(saved);
  return file_contents(path);
}

TEST(RuntimeReport, NamesTheErrorAndTheRoutine) {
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
  // Code 77 has no routine name and is reported by its number.
  const location cases[] = {
      {33, "location: omp_set_lock\n"},  {34, "location: omp_unset_lock\n"},
      {35, "location: omp_test_lock\n"}, {36, "location: ttynam\n"},
      {39, "location: isatty\n"},        {77, "location: routine number 77\n"},
  };
  for (const location& check : cases)
    EXPECT_EQ(standard_error_of([&] { __f90_write_loc(&check.code); }), check.line);
}

TEST(RuntimeReport, ErrorWithoutTextGetsTheFallback) {
  // The expected text comes from __f90_mfmt(13), so the fallback's wording is not fixed here.
  EXPECT_EQ(standard_error_of([] { __f90_write_message(1999); }),
            std::string("error 1999: ") + __f90_mfmt(13) + "\n");
}

// The arguments as the kernel holds them, NUL-separated.
std::vector<std::string> command_line() {
  std::string contents = file_contents("/proc/self/cmdline");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // The NUL after the last argument ends the loop without an extra empty entry: for "a\0b\0" start
  // goes 0, 2, 4, and 4 is the size.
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
  // An unset __xargv gives an empty list, which the comparison with the command line then rejects.
  for (std::int32_t index = 0; __xargv != nullptr && index < __xargc; ++index)
    arguments.emplace_back(__xargv[index] != nullptr ? __xargv[index] : "(null)");
  return arguments;
}

const std::vector<std::string> arguments_at_load = captured_arguments();

TEST(RuntimeStartup, CapturesTheProgramsArguments) {
  EXPECT_EQ(arguments_at_load, command_line());
}

TEST(RuntimeStartup, RecordsWhenTheProgramStarted) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::int64_t now_nanoseconds =
      static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  // Zero is the value before the capture. Equality with the later reading is allowed, as both use
  // CLOCK_MONOTONIC, which does not go back.
  EXPECT_GT(__f90_start_time, 0);
  EXPECT_LE(__f90_start_time, now_nanoseconds);
}

}  // namespace
