/*
 * Checks the library's calendar routines by calling them with Fortran-style arguments and
 * comparing the bytes, arrays, messages and errno they leave with fixed values or with the C
 * library's own answer. The program defines time and tzset itself, so a test can freeze the
 * present moment and count how often the zone is read. TZ and the frozen time are process-wide, so
 * each test that depends on a zone sets or unsets TZ first. Tests of date_ run in a forked child
 * and send their results back as text; the zone tests take the library's results before asking the
 * C library, whose tzset would hide a stale zone.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fortran_text.h"
#include "host_calls.h"
#include "libqel.h"

// The host's time as the library sees it: the real clock, or a fixed now
// while fixed_now is not 0 (set only while no other thread runs).
static std::int64_t fixed_now = 0;
// Takes the place of the host's time for the library as well as for this program. Since 0 means
// the real clock, the moment 0 itself can't be frozen.
extern "C" __attribute__((visibility("default"))) time_t time(time_t* result) {
  using function = time_t (*)(time_t*);
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "time"));
  if (fixed_now == 0) return next(result);
  const auto now = static_cast<time_t>(fixed_now);
  if (result != nullptr) *result = now;
  return now;
}

// The count also takes in the tzset calls made by use_zone and reference_fields, so a test that
// compares counts must not call those in between.
QEL_COUNT_HOST_CALL(void, tzset, (), ())

namespace {

// A zone with daylight saving that needs no tzdata.
constexpr const char* new_york = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* utc = "UTC0";

// Calls tzset itself, so tests that start here do not depend on the library noticing a new TZ; the
// ZoneChanges tests use bare setenv for that.
void use_zone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// Tuesday 5 March 2024, 09:07:03 in New York.
constexpr std::int64_t march_fifth = 1709647623;
// Wednesday 3 July 2024, 05:46:40 in New York, daylight saving in effect.
constexpr std::int64_t july_third = 1720000000;

// Freezes time for a scope. The destructor goes back to the real clock, not to an earlier frozen
// value, so these must not be nested.
struct fixed_clock {
  explicit fixed_clock(std::int64_t now) { fixed_now = now; }
  ~fixed_clock() { fixed_now = 0; }
};

// Reads from the start to the end of the file. The rewind matters for a capture file, whose
// position the writer's duplicated descriptor has moved to the end; on a pipe lseek just fails and
// reading goes on from where it is.
std::string read_file(int fd) {
  std::string text;
  char chunk[256];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  return text;
}

// What body writes to descriptor 2.
std::string standard_error_of(const std::function<void()>& body) {
  // Text already buffered must go to the real standard error, not into the capture; the flush
  // after body does the reverse.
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

// All that comes back from a child besides its exit status. A failed expectation inside the child
// would not reach the parent's test result, so bodies return text and the parent does the
// comparing.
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
  // Empties the buffers before the fork, or parent and child could each write out the same pending
  // text.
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
  // The parent's copy of the write end has to go first: while it is open, reading the pipe never
  // meets the end of the file. The report is then read before waitpid, so a child with more to say
  // than the pipe holds can't block for good.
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

// Starts from question marks, so that a byte the routine did not write shows up in the comparison.
// 24 is the length of the date text without the newline and null that C adds.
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
// What the 64-bit forms store for a value they don't convert: all nine elements are -1, which no
// valid date gives.
constexpr time_array refused = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

const std::string date_warning =
    "Computing time differences using the 2 digit year from subroutine date "
    "is not safe after year 2000; use date_and_time instead.\n";

struct date_text_case {
  const char* zone;
  std::int64_t value;
  const char* text;
};

// Values lie in 0 to 2147483647, which both the 32-bit and the 64-bit form accept. The last
// second, 03:14:07 on 19 January in UTC, is five hours earlier in New York: 22:14:07 on the 18th.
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

// The 32-bit form converts the whole INTEGER range, whereas ctime64_ refuses the same -1.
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

// Both neighbours of the accepted range, -1 and 2147483648, are refused. Just 24 asterisks are
// stored: the last six of the 30 bytes keep their question marks instead of being blank-filled,
// and no message is written.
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

// 23 is one byte short of the text. The negative length arrives as a huge size_t, so a routine
// that compared it unsigned would take the result for long enough and write past the 23 bytes.
TEST(DateText, ShortResultIsLeftAsItWasWithTheRoutinesMessage) {
  const std::int32_t value = 0;
  // Out of range as well: the length is tested first.
  const std::int64_t value64 = -1;
  // The lambdas give the three routines one signature, as fdate_ takes no time value.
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

// Elements are in the order of C's tm: second, minute, hour, day, month from 0, year less 1900,
// weekday from Sunday as 0, day of the year from 0, and the daylight saving flag. For 3 July 2024
// that is month 6, year 124, weekday 3 and day 184, from 182 days before July plus 3 less 1.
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

// The array starts as zeros, so the -1 in each element must have been stored by the call.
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

// Unlike the time arrays, idate_ gives the month from 1 and the full year, in the order day,
// month, year.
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
  // Cleared so that an EOVERFLOW left by an earlier call can't satisfy the check.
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

// The latch releases the eight threads together, so their first calls race for the warning: 24
// calls must leave exactly one copy. The date text goes unchecked, as the clock is not frozen
// here.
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

// A longer variable is not blank-filled and a shorter one gets the leading part, here 05-Ma for
// length 5, where ctime_ would leave it alone. Lengths of zero and below write nothing.
TEST(ShortDate, WritesNineCharactersAndNeverPastAShorterVariable) {
  const child_outcome outcome = in_child([] {
    use_zone(new_york);
    fixed_clock clock(march_fifth);
    std::string report;
    for (const std::size_t length :
         {std::size_t{12}, std::size_t{5}, std::size_t{0}, negative_length}) {
      std::string buf(12, '?');
      date_(buf.data(), length);
      report += buf + "|";
    }
    return report;
  });
  EXPECT_EQ(outcome.report, "05-Mar-24???|05-Ma???????|????????????|????????????|");
}

// What the C library makes of a value after it has read TZ as it is now.
std::tm reference_fields(std::time_t value) {
  // localtime_r need not look at TZ by itself. Because this call changes the zone for the whole
  // process, a test must have the library's answer in hand before it asks for a reference.
  tzset();
  std::tm fields{};
  localtime_r(&value, &fields);
  return fields;
}

time_array reference_array(std::time_t value) {
  const std::tm t = reference_fields(value);
  return {t.tm_sec,  t.tm_min,  t.tm_hour, t.tm_mday, t.tm_mon,
          t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
}

std::string reference_text(std::time_t value) {
  const std::tm fields = reference_fields(value);
  // asctime_r needs 26 bytes: the 24 kept below, a newline and a null.
  char text[26] = {};
  asctime_r(&fields, text);
  return std::string(text, 24);
}

time_array ltime_of(std::int32_t value) {
  time_array got{};
  ltime_(&value, got.data());
  return got;
}

// Seconds between a and b on a clock that wraps at midnight.
float apart_on_the_day(float a, float b) {
  // Takes the shorter way round the day: 86399 and 1 differ by 86398 directly but by 2 across
  // midnight.
  const float apart = std::abs(a - b);
  return std::min(apart, 86400.0f - apart);
}

// A zone no machine runs in, so that setting or unsetting it always shows.
constexpr const char* odd_zone = "QQQ3:17";
// Entries the program owns (putenv), rewritten in place: one of them too
// long for the library to keep a copy of.
char put_entry[] = "TZ=CST6CDT,M3.2.0,M11.1.0";
// putenv puts this very buffer in the environment, so the string must not be reallocated or
// destroyed while TZ refers to it. The fourth byte from the end is the 3 of 3:17, which a later
// step turns into 5.
std::string long_entry = "TZ=<" + std::string(300, 'A') + ">3:17";

// One change of TZ and its name for failure messages. The steps must run in table order, since a
// step that rewrites an entry in place has an effect only after the step that put that entry.
struct zone_step {
  const char* change;
  std::function<void()> apply;
};

// Each step changes the zone without tzset: the library has to see it itself.
const zone_step zone_steps[] = {
    {"set", [] { setenv("TZ", odd_zone, 1); }},
    {"set to another zone", [] { setenv("TZ", new_york, 1); }},
    {"put by the program", [] { putenv(put_entry); }},
    {"rewritten in place, same length", [] { std::memcpy(put_entry, "TZ=MST7MDT", 10); }},
    {"unset", [] { unsetenv("TZ"); }},
    {"set after being unset", [] { setenv("TZ", odd_zone, 1); }},
    {"set to the empty string", [] { setenv("TZ", "", 1); }},
    {"set to a long value", [] { putenv(long_entry.data()); }},
    {"long value rewritten in place", [] { long_entry[long_entry.size() - 4] = '5'; }},
    {"set to a short value again", [] { setenv("TZ", utc, 1); }},
    {"set back", [] { setenv("TZ", odd_zone, 1); }},
    {"unset again", [] { unsetenv("TZ"); }},
};

TEST(ZoneChanges, EveryLocalTimeRoutineFollowsTZAsItIsAtTheCall) {
  for (const zone_step& step : zone_steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    // The library's results are collected before the first reference call below; otherwise the
    // tzset in there could bring the zone up to date on the library's behalf.
    const time_array array = ltime_of(static_cast<std::int32_t>(july_third));
    const std::string text = ctime_of(static_cast<std::int32_t>(july_third));
    std::array<std::int32_t, 3> date{}, clock_array{};
    std::string now_text(24, '?');
    {
      fixed_clock clock(march_fifth);
      idate_(date.data());
      itime_(clock_array.data());
      fdate_(now_text.data(), now_text.size());
    }
    const float origin = 0.0f;
    // The frozen clock has ended by now, so this reading and secnds_ both follow the real time.
    // With an origin of 0 the result is the seconds since local midnight.
    const std::time_t before = std::time(nullptr);
    const float seconds = secnds_(&origin);

    EXPECT_EQ(array, reference_array(july_third));
    EXPECT_EQ(text, reference_text(july_third));
    const std::tm now = reference_fields(march_fifth);
    EXPECT_EQ(date, (std::array<std::int32_t, 3>{now.tm_mday, now.tm_mon + 1, now.tm_year + 1900}));
    EXPECT_EQ(clock_array, (std::array<std::int32_t, 3>{now.tm_hour, now.tm_min, now.tm_sec}));
    EXPECT_EQ(now_text, reference_text(march_fifth));
    const std::tm then = reference_fields(before);
    const auto since_midnight =
        static_cast<float>(then.tm_hour * 3600 + then.tm_min * 60 + then.tm_sec);
    // time may lag the finer clock by a tick, and the sum rounds to 1/128 s.
    EXPECT_LT(apart_on_the_day(seconds, since_midnight), 3.0f);
  }
  unsetenv("TZ");
}

// With TZ unset, a change of the system's zone can't be seen in the environment, so the library
// reads it again when the second given by time differs. With TZ set, a new second alone causes no
// reading.
TEST(ZoneChanges, SystemZoneIsReadAgainOnceASecondWhileTZIsUnset) {
  unsetenv("TZ");
  fixed_clock clock(march_fifth);
  const auto july = static_cast<std::int32_t>(july_third);
  std::array<std::int32_t, 3> date{};
  ltime_of(july);
  // Taken after one conversion, which may itself have read the zone; the three calls that follow
  // fall in the same frozen second and must add nothing.
  const long first = host_calls_of_tzset;
  ltime_of(july);
  ctime_of(july);
  idate_(date.data());
  EXPECT_EQ(host_calls_of_tzset, first);
  // Moves the present on by one second while the converted value stays the same: of the next two
  // calls, one reads the zone.
  fixed_now = march_fifth + 1;
  ltime_of(july);
  ltime_of(july);
  EXPECT_EQ(host_calls_of_tzset, first + 1);
  // Set, TZ is all there is to read; it is read when it changes.
  setenv("TZ", odd_zone, 1);
  ltime_of(july);
  EXPECT_EQ(host_calls_of_tzset, first + 2);
  fixed_now = march_fifth + 2;
  ltime_of(july);
  EXPECT_EQ(host_calls_of_tzset, first + 2);
  unsetenv("TZ");
}

// A thread that lasts across the calls it is given, each run to its end
// before run returns, so that what the library keeps per thread lasts too.
class lasting_thread {
 public:
  // The thread starts in this initializer and uses the other members at once, so worker_ must stay
  // declared last, after they have been built.
  lasting_thread() : worker_([this] { serve(); }) {}
  ~lasting_thread() {
    {
      const std::lock_guard hold(lock_);
      done_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  // Returns once the task has finished, so a task may capture the caller's locals by reference. A
  // task must not call run on the same object, because the lock is held while it runs.
  void run(std::function<void()> task) {
    std::unique_lock hold(lock_);
    task_ = std::move(task);
    wake_.notify_all();
    wake_.wait(hold, [this] { return !task_; });
  }

 private:
  void serve() {
    std::unique_lock hold(lock_);
    while (true) {
      wake_.wait(hold, [this] { return done_ || task_; });
      if (done_) return;
      // Runs with the lock held; clearing task_ afterwards is what lets run return.
      task_();
      task_ = nullptr;
      wake_.notify_all();
    }
  }

  // Guards task_ and done_. The one condition variable signals both ways, a new task to the worker
  // and its completion to the caller, which is why each wait has a predicate.
  std::mutex lock_;
  std::condition_variable wake_;
  std::function<void()> task_;
  bool done_ = false;
  std::thread worker_;
};

// A thread that compared TZ just with the entry it saw last would find no change and convert in
// the zone now loaded, New York: 05:46:40 instead of the 06:29:40 that 3:17 west of UTC gives for
// the 09:46:40 UTC value.
TEST(ZoneChanges, AThreadSeesTheZoneReadForAnotherValueSinceItsLastCall) {
  const auto july = static_cast<std::int32_t>(july_third);
  lasting_thread other;
  setenv("TZ", odd_zone, 1);
  time_array seen_there{};
  other.run([&] { seen_there = ltime_of(july); });
  EXPECT_EQ(seen_there, reference_array(july_third));
  // This thread has the zone read for New York; TZ then goes back to the
  // very entry the other thread saw (setenv gives the same text back).
  setenv("TZ", new_york, 1);
  EXPECT_EQ(ltime_of(july), reference_array(july_third));
  setenv("TZ", odd_zone, 1);
  // Must come before the reference call, whose tzset would load the right zone and leave nothing
  // to detect.
  other.run([&] { seen_there = ltime_of(july); });
  EXPECT_EQ(seen_there, reference_array(july_third));
  unsetenv("TZ");
}

TEST(ZoneChanges, ThreadsConvertTogetherInTheZoneOfTZ) {
  // Loads the system's zone first, so that the change to New York is still to be noticed when the
  // threads start. TZ is set before any of them exists, as changing the environment while others
  // read it is a race.
  unsetenv("TZ");
  tzset();
  setenv("TZ", new_york, 1);
  // A fixed expectation, since calling reference_array in the threads would run tzset alongside
  // the conversions under test.
  const time_array expected = {40, 46, 5, 3, 6, 124, 3, 184, 1};
  constexpr int threads = 8;
  std::latch start(threads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < threads; ++i)
    callers.emplace_back([&] {
      start.arrive_and_wait();
      for (int call = 0; call < 200; ++call) {
        if (ltime_of(static_cast<std::int32_t>(july_third)) != expected) ++wrong;
        if (ctime_of(static_cast<std::int32_t>(july_third)) != "Wed Jul  3 05:46:40 2024") ++wrong;
      }
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(wrong, 0);
  unsetenv("TZ");
}

}  // namespace
