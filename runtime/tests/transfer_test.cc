// Connections and record transfers, on both transfer paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "interrupted_io.h"
#include "qelrt/connect.h"
#include "qelrt/protocol.h"
#include "qelrt/testing.h"
#include "qelrt/unit_record.h"
#include "record_text.h"

namespace qelrt {

// Names the path in the names of the tests.
void PrintTo(transfer_path path, std::ostream* out) {
  *out << (path == transfer_path::stream ? "stream" : "descriptor");
}

}  // namespace qelrt

namespace {

using qelrt::access_mode;
using qelrt::transfer_path;
using qelrt_test::file_contents;
using qelrt_test::held_unit;
using qelrt_test::scratch_directory;
using qelrt_test::write_file;

// The status of a read that found no record. It is negative, so it cannot be confused with the
// positive host and runtime error numbers.
constexpr int end_of_file = -1;

// The text goes without a newline; write_record ends the record itself.
int write_text(std::int64_t unit, const std::string& text) {
  return qelrt::write_record(unit, text.data(), text.size());
}

std::vector<std::string> read_all_records(std::int64_t unit) {
  std::vector<std::string> records;
  std::string record;
  int status;
  while ((status = read_record_text(unit, record)) == 0) records.push_back(record);
  // Reading stops at the first status that is not 0. An error instead of the end is reported here,
  // and the records read until then are still returned for comparison.
  EXPECT_EQ(status, end_of_file);
  return records;
}

std::int32_t flush_held(std::int64_t number) {
  // __f90_flush_unit_r works on a unit its caller holds. The result is computed before the
  // destructor releases the unit.
  held_unit unit(number);
  return unit.status() != 0 ? unit.status() : __f90_flush_unit_r(unit.get());
}

// The unit's next record, or what the read gave instead of one.
std::string next_record(std::int64_t unit) {
  std::string record;
  const int status = read_record_text(unit, record);
  // A status turned into text makes a comparison with the expected record fail and show why, for
  // instance "(status -1)" at the end of the file.
  return status == 0 ? record : "(status " + std::to_string(status) + ")";
}

// Each TEST_P runs once per transfer path, which connect takes from GetParam(). The scratch
// directory is new for each test, but unit numbers belong to the whole process, so a test
// disconnects what it connected before it ends.
class RuntimeTransfer : public ::testing::TestWithParam<transfer_path> {
 protected:
  int connect(std::int64_t unit, const std::string& name, access_mode mode,
              std::uint32_t buffer_size = qelrt::default_buffer_size) {
    return qelrt::connect_file(unit, scratch.path(name).c_str(), mode, GetParam(), buffer_size);
  }

  // Connects unit to a file that holds text.
  int connect_to_text(std::int64_t unit, const std::string& name, const std::string& text,
                      access_mode mode, std::uint32_t buffer_size = qelrt::default_buffer_size) {
    write_file(scratch.path(name), text);
    return connect(unit, name, mode, buffer_size);
  }

  scratch_directory scratch;
};

TEST_P(RuntimeTransfer, RecordsRoundTrip) {
  // The empty record must come back as a record of its own, from a bare newline, and the blanks
  // must be neither trimmed nor added to.
  const std::vector<std::string> records = {"first", "", "  blanks kept  ", "last"};
  ASSERT_EQ(connect(10, "records", access_mode::write), 0);
  for (const std::string& record : records) ASSERT_EQ(write_text(10, record), 0);
  // Disconnecting writes out what is still pending, so the file can be compared after it and not
  // before.
  ASSERT_EQ(qelrt::disconnect(10), 0);
  EXPECT_EQ(file_contents(scratch.path("records")), "first\n\n  blanks kept  \nlast\n");

  ASSERT_EQ(connect(10, "records", access_mode::read), 0);
  EXPECT_EQ(read_all_records(10), records);
  EXPECT_EQ(qelrt::disconnect(10), 0);
}

// Each operation that succeeds leaves errno as its caller had it, whatever
// the host calls it made left there (isatty of a file, a stream's reads).
TEST_P(RuntimeTransfer, OperationsThatSucceedKeepTheCallersErrno) {
  constexpr int callers = EDOM;
  std::string record;
  unit_record* held = nullptr;
  // The order matters, because each entry works on what the earlier ones left: held is filled by
  // the fourth entry, used by the flush, and released at the start of the __f90_flush_all entry.
  // Nothing after that may use it.
  const std::pair<const char*, std::function<int()>> operations[] = {
      {"connect",
       [&] { return connect_to_text(37, "errno", "one\ntwo\n", access_mode::read_write); }},
      {"read_record", [&] { return read_record_text(37, record); }},
      {"write_record", [&] { return write_text(37, "three"); }},
      {"__f90_get_numbered_unit_r", [&] { return __f90_get_numbered_unit_r(&held, 37); }},
      {"__f90_flush_unit_r", [&] { return __f90_flush_unit_r(held); }},
      {"__f90_flush_all",
       [&] {
         __f90_release_unit(held);
         return __f90_flush_all();
       }},
      {"disconnect", [&] { return qelrt::disconnect(37); }},
      {"write_record on unit 6", [&] { return write_text(6, ""); }},
      {"__f90_flush_all with unit 6", [&] { return __f90_flush_all(); }},
  };
  for (const auto& [what, operation] : operations) {
    // errno is set again before each operation, so that one operation that changes it does not
    // make the later ones fail too.
    errno = callers;
    EXPECT_EQ(operation(), 0) << what;
    EXPECT_EQ(errno, callers) << what;
  }
}

TEST_P(RuntimeTransfer, RecordsLongerThanTheBufferRoundTrip) {
  const std::string long_record(100, 'x');
  const std::string next_record = "after";
  // With its newline the long record takes 101 bytes against a buffer of 8, so it can be neither
  // written nor read in one buffer's worth; reading has to join it from many refills.
  ASSERT_EQ(connect(11, "long", access_mode::write, 8), 0);
  ASSERT_EQ(write_text(11, long_record), 0);
  ASSERT_EQ(write_text(11, next_record), 0);
  ASSERT_EQ(qelrt::disconnect(11), 0);
  EXPECT_EQ(file_contents(scratch.path("long")), long_record + "\n" + next_record + "\n");

  ASSERT_EQ(connect(11, "long", access_mode::read, 8), 0);
  EXPECT_EQ(read_all_records(11), (std::vector<std::string>{long_record, next_record}));
  EXPECT_EQ(qelrt::disconnect(11), 0);
}

// A record longer than the caller's buffer fills it, reports its whole
// length and is passed over to its end.
TEST_P(RuntimeTransfer, RecordLongerThanTheCallersBufferIsCutAndPassedOver) {
  ASSERT_EQ(connect_to_text(46, "cut", "abcdefghij\nnext\n", access_mode::read), 0);
  // The read is told of 4 bytes and the fifth is a guard: "abcd-" shows that the buffer was filled
  // to its limit, with no terminator or further byte written behind it.
  char record[5] = {'-', '-', '-', '-', '-'};
  std::size_t length = 0;
  ASSERT_EQ(qelrt::read_record(46, record, 4, length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::string(record, 5), "abcd-");
  EXPECT_EQ(next_record(46), "next");
  EXPECT_EQ(qelrt::read_record(46, record, 4, length), end_of_file);
  // length still held 10 from the cut record, so the 0 shows that a read at the end of the file
  // sets it too.
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(qelrt::disconnect(46), 0);
}

TEST_P(RuntimeTransfer, PartialLastLineIsARecordThenEndOfFile) {
  ASSERT_EQ(connect_to_text(12, "partial", "a\nb", access_mode::read), 0);
  EXPECT_EQ(next_record(12), "a");
  EXPECT_EQ(next_record(12), "b");
  std::string record;
  EXPECT_EQ(read_record_text(12, record), end_of_file);
  // The second read checks that the end of the file is a lasting answer and that the partial line
  // is not given out again.
  EXPECT_EQ(read_record_text(12, record), end_of_file);
  EXPECT_EQ(qelrt::disconnect(12), 0);
}

TEST_P(RuntimeTransfer, OutputStaysPendingUntilFlushed) {
  ASSERT_EQ(connect(13, "pending", access_mode::write), 0);
  ASSERT_EQ(write_text(13, "hello"), 0);
  // A regular file on an ordinary unit gets its output when the buffer fills, on a flush or on
  // disconnect, so the 6 bytes of "hello\n" are not there yet.
  EXPECT_EQ(std::filesystem::file_size(scratch.path("pending")), 0u);

  // The counter covers the whole process and earlier tests have moved it, so the difference is
  // checked and not the value.
  std::uint64_t calls_before = qelrt::testing::flush_unit_calls();
  EXPECT_EQ(flush_held(13), 0);
  EXPECT_EQ(qelrt::testing::flush_unit_calls(), calls_before + 1);
  EXPECT_EQ(file_contents(scratch.path("pending")), "hello\n");
  {
    held_unit unit(13);
    // After a flush nothing lies between data_start and data_end and both are back at the base,
    // while the unit stays in its writing state, ready for the next record.
    EXPECT_EQ(unit->data_start, unit->buffer_base);
    EXPECT_EQ(unit->data_end, unit->buffer_base);
    EXPECT_NE(unit->state & unit_writing, 0u);
  }
  EXPECT_EQ(qelrt::disconnect(13), 0);
}

TEST_P(RuntimeTransfer, ReadAheadIsGivenBackBeforeWrite) {
  // Reading "one" takes more of this short file ahead than the 4 bytes used. The write must first
  // move the file position back to 4, so that "TWO\n" replaces "two\n"; otherwise it would land
  // behind "three".
  ASSERT_EQ(connect_to_text(14, "update", "one\ntwo\nthree\n", access_mode::read_write), 0);
  ASSERT_EQ(next_record(14), "one");
  ASSERT_EQ(write_text(14, "TWO"), 0);
  ASSERT_EQ(qelrt::disconnect(14), 0);
  EXPECT_EQ(file_contents(scratch.path("update")), "one\nTWO\nthree\n");
}

TEST_P(RuntimeTransfer, FlushOfAUnitBeingReadWritesNothing) {
  ASSERT_EQ(connect_to_text(36, "reading", "one\ntwo\n", access_mode::read_write), 0);
  ASSERT_EQ(next_record(36), "one");
  // The buffer holds input here. The flush must not write it to the file, nor drop it: "two" has
  // to be the next record afterwards.
  EXPECT_EQ(flush_held(36), 0);
  EXPECT_EQ(file_contents(scratch.path("reading")), "one\ntwo\n");
  EXPECT_EQ(next_record(36), "two");
  EXPECT_EQ(qelrt::disconnect(36), 0);
}

TEST_P(RuntimeTransfer, ReadAfterWriteSeesTheOutput) {
  ASSERT_EQ(connect(15, "both", access_mode::read_write), 0);
  ASSERT_EQ(write_text(15, "written"), 0);
  // The write left the file position behind the record, so nothing follows.
  std::string record;
  // The read has to send the pending output out first: the position is then 8, which is also the
  // end of the file. The contents are checked before the disconnect, which would write them out in
  // any case.
  EXPECT_EQ(read_record_text(15, record), end_of_file);
  EXPECT_EQ(file_contents(scratch.path("both")), "written\n");
  EXPECT_EQ(qelrt::disconnect(15), 0);
}

TEST_P(RuntimeTransfer, ReadsRecordsFromAPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string input = "alpha\nbeta\ngamma";
  // The 16 bytes fit in the pipe, so this write does not wait for a reader. Closing the writing
  // end then lets the read after "gamma" find the end of the file.
  ASSERT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(ends[1]);
  // A buffer of 4 is shorter than any of these lines, so every record crosses a refill, and a pipe
  // cannot be repositioned to read it again.
  ASSERT_EQ(qelrt::connect_descriptor(16, ends[0], access_mode::read, GetParam(), 4), 0);
  EXPECT_EQ(read_all_records(16), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(qelrt::disconnect(16), 0);
  EXPECT_EQ(fcntl(ends[0], F_GETFD), -1) << "the unit closes the descriptor it owns";
}

TEST_P(RuntimeTransfer, ConnectingAConnectedUnitFinishesTheOldFile) {
  ASSERT_EQ(connect(17, "old", access_mode::write), 0);
  ASSERT_EQ(write_text(17, "to old"), 0);
  // There is no disconnect in between: this connect itself must write out and finish the old file,
  // which is checked while the unit is on the new one.
  ASSERT_EQ(connect(17, "new", access_mode::write), 0);
  EXPECT_EQ(file_contents(scratch.path("old")), "to old\n");
  EXPECT_EQ(qelrt::disconnect(17), 0);
}

TEST_P(RuntimeTransfer, FlushAllWritesEveryUnitsPendingOutput) {
  ASSERT_EQ(connect(18, "first", access_mode::write), 0);
  ASSERT_EQ(connect(300, "second", access_mode::write), 0);
  ASSERT_EQ(write_text(18, "one"), 0);
  ASSERT_EQ(write_text(300, "two"), 0);
  EXPECT_EQ(__f90_flush_all(), 0);
  EXPECT_EQ(file_contents(scratch.path("first")), "one\n");
  EXPECT_EQ(file_contents(scratch.path("second")), "two\n");

  ASSERT_EQ(write_text(18, "more"), 0);
  // With the injected failure the flush of all units must return that status, 77. It is turned off
  // before the disconnects, which have to write "more" for real.
  qelrt::testing::fail_flushes(77);
  EXPECT_EQ(__f90_flush_all(), 77);
  qelrt::testing::fail_flushes(0);
  EXPECT_EQ(qelrt::disconnect(18), 0);
  EXPECT_EQ(qelrt::disconnect(300), 0);
}

TEST_P(RuntimeTransfer, PendingOutputReachesTheFileAtNormalExit) {
  const std::string path = scratch.path("at-exit");
  // The statement runs in a child process. Its _exit calls skip the exit handlers and tell by
  // their code which step failed, while std::exit runs the handlers that write the record. Neither
  // destroys the child's copy of scratch, so the directory is still there for the parent to read.
  EXPECT_EXIT(
      {
        if (qelrt::connect_file(19, path.c_str(), access_mode::write, GetParam()) != 0) _exit(2);
        if (write_text(19, "kept at exit") != 0) _exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(file_contents(path), "kept at exit\n");
}

TEST_P(RuntimeTransfer, CleanupFinishesOwnedUnitsAndKeepsStandardOnes) {
  ASSERT_EQ(connect(20, "cleaned", access_mode::write), 0);
  ASSERT_EQ(write_text(20, "flushed"), 0);
  __f90_cleanup();
  EXPECT_EQ(file_contents(scratch.path("cleaned")), "flushed\n");
  // Each held_unit here is a temporary that gives its hold up at the end of its check, so the next
  // line can take the unit again.
  EXPECT_EQ(held_unit(20)->state, 0u);
  EXPECT_EQ(held_unit(20)->buffer_base, nullptr);
  EXPECT_NE(held_unit(6)->state & unit_open, 0u);
}

TEST_P(RuntimeTransfer, TerminalShowsEachRecordAtOnce) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal == -1) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  int device = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_NE(device, -1);
  ASSERT_EQ(qelrt::connect_descriptor(21, device, access_mode::write, GetParam()), 0);
  ASSERT_EQ(write_text(21, "shown"), 0);

  // Bounded wait: the record must arrive without any further call.
  pollfd readable{terminal, POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 10'000), 1);
  // The array starts zeroed and the read leaves its last byte alone, so it is a terminated string.
  // Just the first five characters are compared, since a terminal may turn the newline into a
  // carriage return and a newline.
  char received[16] = {};
  ASSERT_GT(read(terminal, received, sizeof received - 1), 0);
  EXPECT_EQ(std::string(received).substr(0, 5), "shown");
  EXPECT_EQ(qelrt::disconnect(21), 0);
  close(terminal);
}

TEST_P(RuntimeTransfer, StandardErrorUnitShowsEachRecordAtOnce) {
  ASSERT_EQ(connect(0, "errors", access_mode::write), 0);
  ASSERT_EQ(write_text(0, "at once"), 0);
  // The unit is on a regular file here, so it is the number 0, not a terminal, that makes the
  // record appear without a flush.
  EXPECT_EQ(file_contents(scratch.path("errors")), "at once\n");
  EXPECT_EQ(qelrt::disconnect(0), 0);
  // Back on standard error for whoever comes next.
  qelrt::testing::forget_initialisation();
  EXPECT_EQ(__f90_initio_r(), 0);
}

// In a death-test child: ends it, naming what went wrong on standard error.
[[noreturn]] void child_fails(const char* what) {
  std::fputs(what, stderr);
  // _exit skips the exit handlers, so a failing child does not write its pending output on the way
  // out. The message is already written, as stderr is unbuffered.
  _exit(1);
}

// In a death-test child: a file size limit, with SIGXFSZ ignored so that a
// write past it fails with EFBIG.
void limit_file_size(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  // The soft limit alone is lowered. A process without privilege cannot raise its hard limit
  // again, and lift_file_size_limit has to.
  const rlimit limited{bytes, RLIM_INFINITY};
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) child_fails("setrlimit");
}

void lift_file_size_limit() {
  const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) child_fails("setrlimit");
}

// A record that meets a refusal takes back what of it the buffer still
// holds: what stays kept is what earlier records were told was accepted, and
// the record written again once the file takes output lands once.
TEST_P(RuntimeTransfer, RefusedRecordLeavesNoneOfItsBytesKept) {
  // Each record takes 41 bytes with its newline. The first fits in the 64-byte buffer and is
  // accepted; the second would make 82, so the file has to take output and refuses it. The 41
  // bytes of the first record must then be all that is kept.
  const std::string first(40, 'f');
  const std::string second(40, 's');
  // The limit is set in the child process, so the test process and the later tests keep their own.
  EXPECT_EXIT(
      {
        limit_file_size(0);
        if (connect(38, "limited", access_mode::write, 64) != 0) child_fails("connect");
        if (write_text(38, first) != 0) child_fails("first record refused");
        // The second fills the 64-byte buffer and meets the refusal.
        if (write_text(38, second) != EFBIG) child_fails("second record not refused");
        if (qelrt::testing::kept_output_bytes(38) != first.size() + 1)
          child_fails("kept is not the first record");
        lift_file_size_limit();
        if (flush_held(38) != 0) child_fails("flush refused once lifted");
        if (write_text(38, second) != 0) child_fails("second record refused once lifted");
        if (qelrt::disconnect(38) != 0) child_fails("disconnect");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(file_contents(scratch.path("limited")), first + "\n" + second + "\n");
}

// The text follows from writer and index alone, so the check can rebuild it. A record is 58 to 60
// characters plus a newline, so two of them do not fit in the 64-byte buffer and the writers reach
// the file all the time.
std::string numbered_record(int writer, int index) {
  std::ostringstream text;
  text << "writer " << writer << " record " << index << ' ' << std::string(40, '.');
  return text.str();
}

// Records of each writer, in order, and nothing else: no record is torn.
void expect_whole_records(const std::string& contents, const std::set<int>& writers,
                          int records_each) {
  std::map<int, int> next_index;
  std::istringstream lines(contents);
  std::string line;
  while (std::getline(lines, line)) {
    int writer = -1;
    int index = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "writer %d record %d", &writer, &index), 2) << line;
    // Checked before next_index is used, since indexing the map would add an entry for an unknown
    // writer.
    ASSERT_TRUE(writers.contains(writer)) << line;
    // Comparing the whole line with the writer's next expected record catches a torn, lost,
    // repeated or reordered one. Records of different writers may alternate freely.
    ASSERT_EQ(line, numbered_record(writer, next_index[writer]));
    ++next_index[writer];
  }
  // Records missing from the end of a writer's sequence leave no wrong line behind, so the counts
  // are checked as well.
  for (int writer : writers) EXPECT_EQ(next_index[writer], records_each);
}

TEST_P(RuntimeTransfer, ConcurrentWritersOnOneUnitWriteWholeRecords) {
  constexpr int writers = 4;
  constexpr int records_each = 200;
  ASSERT_EQ(connect(22, "shared", access_mode::write, 64), 0);
  std::vector<std::thread> threads;
  for (int writer = 0; writer < writers; ++writer)
    threads.emplace_back([writer] {
      for (int index = 0; index < records_each; ++index)
        ASSERT_EQ(write_text(22, numbered_record(writer, index)), 0);
    });
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(qelrt::disconnect(22), 0);
  expect_whole_records(file_contents(scratch.path("shared")), {0, 1, 2, 3}, records_each);
}

TEST_P(RuntimeTransfer, ConcurrentWritersOnTheirOwnUnitsWriteWholeRecords) {
  constexpr int writers = 4;
  constexpr int records_each = 200;
  // Units 23 to 26 get one writer each. A file is later checked for its own writer alone, so a
  // record that strayed in from another unit fails.
  for (int writer = 0; writer < writers; ++writer)
    ASSERT_EQ(connect(23 + writer, "own" + std::to_string(writer), access_mode::write, 64), 0);
  std::vector<std::thread> threads;
  for (int writer = 0; writer < writers; ++writer)
    threads.emplace_back([writer] {
      for (int index = 0; index < records_each; ++index)
        ASSERT_EQ(write_text(23 + writer, numbered_record(writer, index)), 0);
    });
  for (std::thread& thread : threads) thread.join();
  for (int writer = 0; writer < writers; ++writer) {
    ASSERT_EQ(qelrt::disconnect(23 + writer), 0);
    expect_whole_records(file_contents(scratch.path("own" + std::to_string(writer))), {writer},
                         records_each);
  }
}

std::string path_name(const ::testing::TestParamInfo<transfer_path>& path) {
  // These names become part of the test names, where gtest accepts letters, digits and
  // underscores.
  return path.param == transfer_path::stream ? "Stream" : "Descriptor";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RuntimeTransfer,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor),
                         path_name);

TEST(RuntimeRefusals, EachOperationNamesWhatIsWrong) {
  scratch_directory scratch;
  const std::string reading = scratch.path("reading");
  const std::string writing = scratch.path("writing");
  write_file(reading, "text\n");
  ASSERT_EQ(qelrt::connect_file(30, reading.c_str(), access_mode::read, transfer_path::descriptor),
            0);
  ASSERT_EQ(qelrt::connect_file(31, writing.c_str(), access_mode::write, transfer_path::stream), 0);
  std::string record;
  struct refusal {
    const char* what;
    int status;
    int expected;
  };
  // The operations run while this array is initialised, in the order written; the loop just
  // compares their results. A negative unit gives 1001 for a transfer but EINVAL for a connect.
  const refusal cases[] = {
      {"write on a read-only unit", write_text(30, "x"), 1028},
      {"read on a write-only unit", read_record_text(31, record), 1029},
      {"write on an unopened unit", write_text(32, "x"), EBADF},
      {"read on an unopened unit", read_record_text(32, record), EBADF},
      {"disconnect of an unopened unit", qelrt::disconnect(32), EBADF},
      {"write on a negative unit", write_text(-3, "x"), 1001},
      {"connect with no buffer",
       qelrt::connect_file(33, writing.c_str(), access_mode::write, transfer_path::stream, 0),
       EINVAL},
      {"connect of a negative unit",
       qelrt::connect_file(-3, writing.c_str(), access_mode::write, transfer_path::stream), EINVAL},
      {"connect to a missing file for reading",
       qelrt::connect_file(33, scratch.path("missing").c_str(), access_mode::read,
                           transfer_path::stream),
       ENOENT},
      {"connect to a closed descriptor",
       qelrt::connect_descriptor(33, 1000, access_mode::read, transfer_path::stream), EBADF},
  };
  for (const refusal& check : cases) EXPECT_EQ(check.status, check.expected) << check.what;
  // The connects to unit 33 were refused for three different reasons, and none may leave it partly
  // open.
  EXPECT_EQ(held_unit(33)->state, 0u);
  EXPECT_EQ(qelrt::disconnect(30), 0);
  EXPECT_EQ(qelrt::disconnect(31), 0);
}

TEST(RuntimeFlush, InjectedFailureChangesNothing) {
  scratch_directory scratch;
  const std::string path = scratch.path("kept");
  ASSERT_EQ(qelrt::connect_file(34, path.c_str(), access_mode::write, transfer_path::descriptor),
            0);
  ASSERT_EQ(write_text(34, "pending"), 0);
  std::uint64_t calls_before = qelrt::testing::flush_unit_calls();
  qelrt::testing::fail_flushes(88);
  EXPECT_EQ(flush_held(34), 88);
  qelrt::testing::fail_flushes(0);
  EXPECT_EQ(qelrt::testing::flush_unit_calls(), calls_before + 1);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  {
    held_unit unit(34);
    // "pending" and its newline make 8 bytes, all still in the buffer: the failed flush was
    // counted but moved nothing, and the disconnect can write them later.
    EXPECT_EQ(unit->data_end - unit->data_start, 8);
  }
  EXPECT_EQ(qelrt::disconnect(34), 0);
  EXPECT_EQ(file_contents(path), "pending\n");
}

// The library writes characters into a unit's stream itself.
TEST(RuntimeFlush, FlushAllAlsoFlushesWhatTheLibraryPutIntoTheStream) {
  scratch_directory scratch;
  const std::string path = scratch.path("direct");
  ASSERT_EQ(qelrt::connect_file(37, path.c_str(), access_mode::write, transfer_path::stream), 0);
  {
    held_unit unit(37);
    // These characters go into the stream and not through the unit's own buffer, so flushing that
    // buffer alone would miss them. The unlocked call relies on the hold, which ends with the
    // block, before all units are flushed.
    ASSERT_GE(fputs_unlocked("direct\n", unit->stream), 0);
  }
  EXPECT_EQ(__f90_flush_all(), 0);
  EXPECT_EQ(file_contents(path), "direct\n");
  EXPECT_EQ(qelrt::disconnect(37), 0);
}

// A C caller that writes through a stream unit's stream is told by stdio how
// much the file took; the rest is not kept to be written a second time.
TEST(RuntimeRefusedOutput, StreamCallersAreToldWhatTheFileTookAndNothingIsKeptTwice) {
  scratch_directory scratch;
  const std::string path = scratch.path("limited");
  EXPECT_EXIT(
      {
        limit_file_size(100);
        if (qelrt::connect_file(39, path.c_str(), access_mode::write, transfer_path::stream, 64) !=
            0)
          child_fails("connect");
        const std::string text(300, 't');
        std::size_t taken = 0;
        {
          held_unit unit(39);
          taken = fwrite_unlocked(text.data(), 1, text.size(), unit->stream);
        }
        if (taken != 100) child_fails("fwrite does not say what the file took");
        if (qelrt::testing::kept_output_bytes(39) != 0) child_fails("the caller's bytes are kept");
        lift_file_size_limit();
        if (qelrt::disconnect(39) != 0) child_fails("disconnect");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The limit lets 100 of the 300 bytes through. It was lifted before the disconnect, so bytes
  // wrongly kept would have been written then and made the file longer.
  EXPECT_EQ(file_contents(path), std::string(100, 't'));
}

// Characters read as the library's fgetc_ reads them, through the
// protocol, leave the rest of what the read took ahead: in the unit buffer
// on the descriptor path, in the stream on the stream path. The runtime's
// record transfers start where the characters stopped.
std::string read_characters(std::int64_t number, std::size_t count) {
  held_unit unit(number);
  std::string read;
  if (unit.status() != 0 || qelrt::protocol::begin_reading(*unit.get()) != 0) return read;
  // The size is tested first, so no byte is taken beyond count. The loop also ends when fill gives
  // no byte, so the result can be shorter than asked; callers compare the text to notice.
  for (char byte; read.size() < count && qelrt::protocol::fill(*unit.get(), byte) == 0;)
    read.push_back(byte);
  return read;
}

std::int64_t read_ahead_in_buffer(std::int64_t number) {
  held_unit unit(number);
  // What the unit buffer holds between the cursor and data_end has been read from the file but not
  // yet taken.
  return unit->data_end - unit->cursor;
}

TEST_P(RuntimeTransfer, RecordReadTakesTheCharactersReadAheadFirst) {
  // With a buffer of 6 the first read takes "abc\nde". Four characters are used and 2 stay ahead,
  // so the record "def" has to join "de" from the buffer with "f" from the next read.
  ASSERT_EQ(connect_to_text(35, "library", "abc\ndef\nghi\n", access_mode::read_write, 6), 0);
  ASSERT_EQ(read_characters(35, 4), "abc\n");
  EXPECT_EQ(read_ahead_in_buffer(35), GetParam() == transfer_path::descriptor ? 2 : 0);
  EXPECT_EQ(next_record(35), "def");
  EXPECT_EQ(next_record(35), "ghi");
  EXPECT_EQ(qelrt::disconnect(35), 0);
}

TEST_P(RuntimeTransfer, RecordWriteGivesTheCharactersReadAheadBack) {
  // With a buffer of 8 the first read takes "abc\ndef\n" and 4 bytes stay ahead. The write must go
  // back from 8 to 4, so that "XYZ\n" replaces "def\n" and "ghi" is untouched.
  ASSERT_EQ(connect_to_text(35, "library", "abc\ndef\nghi\n", access_mode::read_write, 8), 0);
  ASSERT_EQ(read_characters(35, 4), "abc\n");
  EXPECT_EQ(read_ahead_in_buffer(35), GetParam() == transfer_path::descriptor ? 4 : 0);
  ASSERT_EQ(write_text(35, "XYZ"), 0);
  ASSERT_EQ(__f90_flush_all(), 0);
  EXPECT_EQ(file_contents(scratch.path("library")), "abc\nXYZ\nghi\n");
  EXPECT_EQ(qelrt::disconnect(35), 0);
}

// A timer's handler installed without SA_RESTART interrupts the reads of a
// pipe that a slow writer feeds: every record arrives, then the end of the
// file.
TEST_P(RuntimeTransfer, InterruptedReadsLoseNoRecord) {
  std::vector<std::string> records;
  std::string text;
  // Lengths run from 0 to 16: every seventeenth record is empty, and the longest, with its
  // newline, is one byte more than the unit's buffer of 16.
  for (int i = 0; i < 300; ++i) {
    records.push_back(
        std::string(static_cast<std::size_t>(i % 17), static_cast<char>('a' + i % 26)));
    text += records.back() + "\n";
  }
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(qelrt::connect_descriptor(41, ends[0], access_mode::read, GetParam(), 16), 0);
  slow_writer writer(ends, text);
  const long alarms_before = interrupting_timer::alarms();
  std::vector<std::string> received;
  int status = 0;
  {
    // The block limits the timer to the reads. status is declared outside it, so the last result
    // can be checked afterwards.
    const interrupting_timer timer;
    std::string record;
    while ((status = read_record_text(41, record)) == 0) received.push_back(record);
  }
  EXPECT_TRUE(writer.wrote_all());
  EXPECT_EQ(status, end_of_file);
  EXPECT_EQ(received, records);
  // Without at least one alarm during the reads, the matching records would say nothing about
  // interruption.
  EXPECT_GT(interrupting_timer::alarms(), alarms_before);
  EXPECT_EQ(qelrt::disconnect(41), 0);
}

}  // namespace
