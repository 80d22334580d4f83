#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fortran_text.h"
#include "libqel.h"

// The host's time as the library sees it: the real clock, or a fixed now
// while fixed_now is not 0 (set only while no other thread runs).
static std::int64_t fixed_now = 0;
extern "C" __attribute__((visibility("default"))) time_t time(time_t* result) {
  using function = time_t (*)(time_t*);
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "time"));
  if (fixed_now == 0) return next(result);
  const auto now = static_cast<time_t>(fixed_now);
  if (result != nullptr) *result = now;
  return now;
}

namespace {

// A zone with daylight saving that needs no tzdata.
constexpr const char* new_york = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* utc = "UTC0";

void use_zone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// Tuesday 5 March 2024, 09:07:03 in New York.
constexpr std::int64_t march_fifth = 1709647623;
// Wednesday 3 July 2024, 05:46:40 in New York, daylight saving in effect.
constexpr std::int64_t july_third = 1720000000;

struct fixed_clock {
  explicit fixed_clock(std::int64_t now) { fixed_now = now; }
  ~fixed_clock() { fixed_now = 0; }
};

std::string read_file(int fd) {
  std::string text;
  char chunk[256];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  return text;
}

// What body writes to descriptor 2.
std::string standard_error_of(const std::function<void()>& body) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text = read_file(fileno(capture));
  std::fclose(capture);
  return text;
}

struct child_outcome {
  std::string report;          // what the body returned
  std::string standard_error;  // what the child wrote to descriptor 2
};

// Runs body in a child process: date_'s warning flag is the process's, so
// each child starts with it clear.
child_outcome in_child(const std::function<std::string()>& body) {
  int report_pipe[2];
  if (pipe(report_pipe) != 0) return {"pipe failed", ""};
  FILE* capture = std::tmpfile();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(report_pipe[0]);
    dup2(fileno(capture), 2);
    const std::string report = body();
    std::fflush(stderr);
    if (write(report_pipe[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  close(report_pipe[1]);
  child_outcome outcome{read_file(report_pipe[0]), ""};
  close(report_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  outcome.standard_error = read_file(fileno(capture));
  std::fclose(capture);
  return outcome;
}

std::string ctime_of(std::int32_t value, std::size_t length = 24) {
  std::string result(length, '?');
  ctime_(result.data(), result.size(), &value);
  return result;
}

std::string ctime64_of(std::int64_t value, std::size_t length = 24) {
  std::string result(length, '?');
  ctime64_(result.data(), result.size(), &value);
  return result;
}

using time_array = std::array<std::int32_t, 9>;
constexpr time_array refused = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

const std::string date_warning =
    "Computing time differences using the 2 digit year from subroutine date "
    "is not safe after year 2000; use date_and_time instead.\n";

struct date_text_case {
  const char* zone;
  std::int64_t value;
  const char* text;
};

const date_text_case date_text_cases[] = {
    {utc, 0, "Thu Jan  1 00:00:00 1970"},
    {utc, 2147483647, "Tue Jan 19 03:14:07 2038"},
    {new_york, 0, "Wed Dec 31 19:00:00 1969"},
    {new_york, 2147483647, "Mon Jan 18 22:14:07 2038"},
    {new_york, july_third, "Wed Jul  3 05:46:40 2024"},
};

TEST(DateText, IsTheLocalTimeOfTheValue) {
  for (const auto& c : date_text_cases) {
    use_zone(c.zone);
    EXPECT_EQ(ctime_of(static_cast<std::int32_t>(c.value)), c.text) << c.zone << " " << c.value;
    EXPECT_EQ(ctime64_of(c.value), c.text) << c.zone << " " << c.value;
  }
}

TEST(DateText, NegativeIntegerGivesATimeBefore1970) {
  use_zone(utc);
  EXPECT_EQ(ctime_of(-1), "Wed Dec 31 23:59:59 1969");
  EXPECT_EQ(ctime_of(INT32_MIN), "Fri Dec 13 20:45:52 1901");
}

TEST(DateText, IsBlankFilledToTheResultLength) {
  use_zone(utc);
  EXPECT_EQ(ctime_of(0, 30), padded("Thu Jan  1 00:00:00 1970", 30));
  EXPECT_EQ(ctime64_of(0, 30), padded("Thu Jan  1 00:00:00 1970", 30));
  use_zone(new_york);
  fixed_clock clock(march_fifth);
  std::string string(40, '?');
  fdate_(string.data(), string.size());
  EXPECT_EQ(string, padded("Tue Mar  5 09:07:03 2024", 40));
}

TEST(DateText, OutOfRange64BitValueGivesAsterisksOnly) {
  use_zone(utc);
  for (const std::int64_t value : {std::int64_t{-1}, std::int64_t{2147483648}, INT64_MIN}) {
    std::string result;
    const std::string message = standard_error_of([&] { result = ctime64_of(value, 30); });
    EXPECT_EQ(result, std::string(24, '*') + std::string(6, '?')) << value;
    EXPECT_EQ(message, "") << value;
  }
}

struct short_result_case {
  const char* routine;
  std::function<void(char*, std::size_t)> call;
  const char* message;
};

TEST(DateText, ShortResultIsLeftAsItWasWithTheRoutinesMessage) {
  const std::int32_t value = 0;
  // Out of range as well: the length is tested first.
  const std::int64_t value64 = -1;
  const short_result_case cases[] = {
      {"ctime_", [&](char* r, std::size_t n) { ctime_(r, n, &value); },
       "Error in ctime: bad call\n"},
      {"ctime64_", [&](char* r, std::size_t n) { ctime64_(r, n, &value64); },
       "Error in ctime64: bad call\n"},
      {"fdate_", [](char* r, std::size_t n) { fdate_(r, n); },
       "Error in fdate: buffer is too short\n"},
  };
  for (const auto& c : cases) {
    for (const std::size_t length : {std::size_t{23}, std::size_t{0}, negative_length}) {
      std::string result(23, '?');
      const std::string message = standard_error_of([&] { c.call(result.data(), length); });
      EXPECT_EQ(result, std::string(23, '?')) << c.routine << " " << length;
      EXPECT_EQ(message, c.message) << c.routine << " " << length;
    }
  }
}

struct time_array_case {
  const char* zone;
  void (*routine)(const int32_t*, int32_t*);
  void (*routine64)(const int64_t*, int32_t*);
  std::int64_t value;
  time_array expected;
};

const time_array_case time_array_cases[] = {
    {utc, gmtime_, gmtime64_, 0, {0, 0, 0, 1, 0, 70, 4, 0, 0}},
    {utc, gmtime_, gmtime64_, 2147483647, {7, 14, 3, 19, 0, 138, 2, 18, 0}},
    {new_york, gmtime_, gmtime64_, 2147483647, {7, 14, 3, 19, 0, 138, 2, 18, 0}},
    {new_york, gmtime_, gmtime64_, july_third, {40, 46, 9, 3, 6, 124, 3, 184, 0}},
    {utc, ltime_, ltime64_, 0, {0, 0, 0, 1, 0, 70, 4, 0, 0}},
    {new_york, ltime_, ltime64_, 0, {0, 0, 19, 31, 11, 69, 3, 364, 0}},
    {new_york, ltime_, ltime64_, 2147483647, {7, 14, 22, 18, 0, 138, 1, 17, 0}},
    {new_york, ltime_, ltime64_, july_third, {40, 46, 5, 3, 6, 124, 3, 184, 1}},
};

TEST(TimeArray, HoldsTheBrokenDownFieldsUnchanged) {
  for (const auto& c : time_array_cases) {
    use_zone(c.zone);
    const auto value = static_cast<std::int32_t>(c.value);
    time_array got{};
    c.routine(&value, got.data());
    EXPECT_EQ(got, c.expected) << c.zone << " " << c.value;
    time_array got64{};
    c.routine64(&c.value, got64.data());
    EXPECT_EQ(got64, c.expected) << c.zone << " " << c.value << " (64)";
  }
}

TEST(TimeArray, NegativeIntegerGivesATimeBefore1970) {
  use_zone(utc);
  const std::int32_t value = -1;
  time_array got{};
  gmtime_(&value, got.data());
  EXPECT_EQ(got, (time_array{59, 59, 23, 31, 11, 69, 3, 364, 0}));
  ltime_(&value, got.data());
  EXPECT_EQ(got, (time_array{59, 59, 23, 31, 11, 69, 3, 364, 0}));
}

TEST(TimeArray, SixtyFourBitFormsRefuseValuesOutsideTheRange) {
  use_zone(new_york);
  for (const std::int64_t value :
       {std::int64_t{-1}, std::int64_t{2147483648}, INT64_MIN, INT64_MAX}) {
    for (const auto routine : {ltime64_, gmtime64_}) {
      time_array got{};
      routine(&value, got.data());
      EXPECT_EQ(got, refused) << value;
    }
  }
}

TEST(CalendarNow, ArraysHoldTheLocalDateAndClock) {
  use_zone(new_york);
  fixed_clock clock(march_fifth);
  std::array<std::int32_t, 3> date{}, clock_array{};
  idate_(date.data());
  itime_(clock_array.data());
  EXPECT_EQ(date, (std::array<std::int32_t, 3>{5, 3, 2024}));
  EXPECT_EQ(clock_array, (std::array<std::int32_t, 3>{9, 7, 3}));
}

TEST(CalendarNow, TimeIsTheHostsCount) {
  fixed_clock clock(march_fifth);
  EXPECT_EQ(time_(), march_fifth);
}

TEST(CalendarNow, TimeBeyond32BitsIsMinusOneWithEOVERFLOW) {
  if (sizeof(time_t) < sizeof(std::int64_t)) GTEST_SKIP() << "32-bit time_t";
  fixed_clock clock(std::int64_t{2147483648});
  errno = 0;
  EXPECT_EQ(time_(), -1);
  EXPECT_EQ(errno, EOVERFLOW);
}

TEST(ShortDate, IsDayMonthAndYearWithOneWarningPerProcess) {
  const child_outcome outcome = in_child([] {
    use_zone(new_york);
    fixed_clock clock(march_fifth);
    std::string first(9, '?'), second(9, '?');
    date_(first.data(), first.size());
    date_(second.data(), second.size());
    return first + "|" + second;
  });
  EXPECT_EQ(outcome.report, "05-Mar-24|05-Mar-24");
  EXPECT_EQ(outcome.standard_error, date_warning);
}

TEST(ShortDate, WarningIsWrittenOnceWhenThreadsCallTogether) {
  const child_outcome outcome = in_child([] {
    constexpr int threads = 8;
    std::latch start(threads);
    std::vector<std::thread> callers;
    for (int i = 0; i < threads; ++i)
      callers.emplace_back([&] {
        start.arrive_and_wait();
        for (int call = 0; call < 3; ++call) {
          char buf[9];
          date_(buf, sizeof buf);
        }
      });
    for (auto& caller : callers) caller.join();
    return std::string();
  });
  EXPECT_EQ(outcome.standard_error, date_warning);
}

TEST(ShortDate, WritesNineCharactersAndNeverPastAShorterVariable) {
  const child_outcome outcome = in_child([] {
    use_zone(new_york);
    fixed_clock clock(march_fifth);
    std::string report;
    for (const std::size_t length : {std::size_t{12}, std::size_t{5}, std::size_t{0}, negative_length}) {
      std::string buf(12, '?');
      date_(buf.data(), length);
      report += buf + "|";
    }
    return report;
  });
  EXPECT_EQ(outcome.report, "05-Mar-24???|05-Ma???????|????????????|????????????|");
}

}  // namespace
