// fgetc_, getc_, fputc_, putc_ and flush_: the reading/writing protocol,
// the host calls it makes, the failure table and mixing with the runtime's
// own records, on both transfer paths.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "host_calls.h"
#include "unit_fixtures.h"

// Takes a unit through connect, get, put, flush and disconnect, and compares the returned status
// and errno, the unit's record (state bits and buffer marks) and the bytes that reached a scratch
// file. The host call counters and the runtime's flush count are running totals, so a test saves
// the value before a step and asserts the difference after it. The TEST_P suites run once on the
// stream path and once on the descriptor path; the other tests name their path where the expected
// host calls or errors depend on it. Steps that replace standard input or output, or shrink the
// address space, run in a forked child that reports a failed step through its exit code.
QEL_COUNT_HOST_CALL(ssize_t, read, (int fd, void* bytes, size_t count), (fd, bytes, count))
QEL_COUNT_HOST_CALL(ssize_t, write, (int fd, const void* bytes, size_t count), (fd, bytes, count))
QEL_COUNT_HOST_CALL(off64_t, lseek64, (int fd, off64_t offset, int whence), (fd, offset, whence))
QEL_COUNT_HOST_CALL(int, fseeko64, (FILE * stream, off64_t offset, int whence),
                    (stream, offset, whence))

namespace {

using namespace unit_test;

// The variable exists so that the call runs during static initialisation, before RUN_ALL_TESTS,
// which is when googletest needs environments to be registered. Googletest takes ownership of the
// object, so nothing here deletes it.
const auto* const threaded_process = ::testing::AddGlobalTestEnvironment(new ThreadedProcess);

// The cast matters where char is signed: a char holding this byte compares equal to -1 there, not
// to 255, so comparing with a bare 0xFF would fail.
constexpr char byte_255 = static_cast<char>(0xFF);

std::uint64_t flushes() { return qelrt::testing::flush_unit_calls(); }

// ---------------------------------------------------------------------------
// The failure table.

class CharacterFailures : public UnitTest {};

TEST_F(CharacterFailures, NegativeUnitIsRefusedWith1001AndChKeepsItsValue) {
  // The routines take the unit by address, as Fortran passes arguments, so the value needs a
  // variable.
  const std::int32_t negative = -1;
  char ch = 'k';
  // errno is cleared before each call, so that a value left by the previous call cannot satisfy
  // the check.
  errno = 0;
  EXPECT_EQ(fgetc_(&negative, &ch, 1), 1001);
  EXPECT_EQ(errno, 1001);
  EXPECT_EQ(ch, 'k');
  errno = 0;
  EXPECT_EQ(fputc_(&negative, &ch, 1), 1001);
  EXPECT_EQ(errno, 1001);
  errno = 0;
  EXPECT_EQ(flush_(&negative), 1001);
  EXPECT_EQ(errno, 1001);
}

TEST_F(CharacterFailures, UnitNotOpenIsEbadfExceptForFlush) {
  char ch = 'k';
  errno = 0;
  EXPECT_EQ(get(unit, ch), EBADF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(ch, 'k');
  errno = 0;
  EXPECT_EQ(put(unit, 'x'), EBADF);
  EXPECT_EQ(errno, EBADF);
  const std::uint64_t before = flushes();
  errno = 0;
  // A unit that is not open has nothing to push, so flush_ succeeds where get and put fail, leaves
  // errno at 0 and does not call the runtime's flush.
  EXPECT_EQ(flush(unit), 0);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(flushes(), before);
}

TEST_F(CharacterFailures, UnitForWritingOnlyIsNotReadable) {
  ASSERT_EQ(connect("out", access_mode::write, transfer_path::descriptor), 0);
  char ch = 'k';
  errno = 0;
  EXPECT_EQ(get(unit, ch), 1029);
  EXPECT_EQ(errno, 1029);
  EXPECT_EQ(ch, 'k');
  // The access check comes before the switch to reading, so a refused get must not leave the
  // reading bit set.
  EXPECT_EQ(state_of(unit) & unit_reading, 0u);
}

TEST_F(CharacterFailures, UnitForReadingOnlyIsNotWritable) {
  write_file(file("in"), "abc");
  ASSERT_EQ(connect("in", access_mode::read, transfer_path::stream), 0);
  errno = 0;
  EXPECT_EQ(put(unit, 'x'), 1028);
  EXPECT_EQ(errno, 1028);
  EXPECT_EQ(contents(file("in")), "abc");
}

TEST_F(CharacterFailures, LookupFailureIsReportedAndNothingHeld) {
  write_file(file("in"), "abc");
  ASSERT_EQ(connect("in", access_mode::read_write, transfer_path::descriptor), 0);
  // This failure stays in force until it is set back to 0, so the three calls below each meet it
  // without arming it again.
  qelrt::testing::fail_lookups(1044);
  char ch = 'k';
  errno = 0;
  EXPECT_EQ(get(unit, ch), 1044);
  EXPECT_EQ(errno, 1044);
  EXPECT_EQ(ch, 'k');
  errno = 0;
  EXPECT_EQ(put(unit, 'x'), 1044);
  EXPECT_EQ(errno, 1044);
  errno = 0;
  EXPECT_EQ(flush(unit), 1044);
  EXPECT_EQ(errno, 1044);
  qelrt::testing::fail_lookups(0);
  // Nothing was left held: the unit can be looked up from another thread.
  std::thread([&] { EXPECT_EQ(get(unit, ch), 0); }).join();
  // The first byte is still there to be read, so the failed get took nothing and the failed put
  // did not move the position. The join above makes it valid to look at ch here.
  EXPECT_EQ(ch, 'a');
}

TEST_F(CharacterFailures, InitialisationFailureIsReportedAndGetcGivesByte255) {
  qelrt::testing::forget_initialisation();
  char ch = 'k';
  const std::int32_t any_unit = unit;
  const int routines = 5;
  for (int routine = 0; routine < routines; ++routine) {
    // Armed again on each pass because one failing call uses it up; that is also why the flush
    // after the loop succeeds without disarming anything.
    qelrt::testing::fail_next_initialisation(1077);
    errno = 0;
    ch = 'k';
    int status = 0;
    switch (routine) {
      case 0:
        status = fgetc_(&any_unit, &ch, 1);
        break;
      case 1:
        status = fputc_(&any_unit, &ch, 1);
        break;
      case 2:
        status = flush_(&any_unit);
        break;
      case 3:
        status = putc_(&ch, 1);
        break;
      case 4:
        status = getc_(&ch, 1);
        break;
    }
    EXPECT_EQ(status, 1077) << "routine " << routine;
    EXPECT_EQ(errno, 1077) << "routine " << routine;
    // getc_ stores byte 255 even when the runtime could not be initialised. The other four
    // routines must leave the 'k' alone.
    EXPECT_EQ(ch, routine == 4 ? byte_255 : 'k') << "routine " << routine;
  }
  // The runtime initialises on the next call.
  EXPECT_EQ(flush(unit), 0);
}

TEST_F(CharacterFailures, RuntimeFlushFailureIsReportedWithTheBitsUnchanged) {
  ASSERT_EQ(connect("both", access_mode::read_write, transfer_path::descriptor), 0);
  // A record write leaves the writing bit set and output pending. Both get and put must flush that
  // output before they transfer a character, so a failing flush stops them as well as flush_
  // itself.
  ASSERT_EQ(write_text(unit, "pending"), 0);
  qelrt::testing::fail_flushes(1099);
  char ch = 'k';
  errno = 0;
  EXPECT_EQ(get(unit, ch), 1099);
  EXPECT_EQ(errno, 1099);
  EXPECT_EQ(ch, 'k');
  // The switch to reading happens after the flush has succeeded. Had the bit changed here, the
  // pending record could no longer be recognised as output.
  EXPECT_EQ(state_of(unit) & (unit_reading | unit_writing), unit_writing);
  errno = 0;
  EXPECT_EQ(put(unit, 'x'), 1099);
  EXPECT_EQ(errno, 1099);
  errno = 0;
  EXPECT_EQ(flush(unit), 1099);
  EXPECT_EQ(errno, 1099);
  EXPECT_EQ(state_of(unit) & (unit_reading | unit_writing), unit_writing);
  qelrt::testing::fail_flushes(0);
  EXPECT_EQ(flush(unit), 0);
  // The record survived the failed attempts and went out once. The refused 'x' left no trace.
  EXPECT_EQ(contents(file("both")), "pending\n");
}

TEST_F(CharacterFailures, HostReadErrorIsReportedOnBothPaths) {
  for (transfer_path path : {transfer_path::descriptor, transfer_path::stream}) {
    // Reading a directory fails with EISDIR.
    const int directory = open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    ASSERT_EQ(qelrt::connect_descriptor(unit, directory, access_mode::read, path), 0);
    char ch = 'k';
    errno = 0;
    EXPECT_EQ(get(unit, ch), EISDIR);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(ch, 'k');
    // Unlike a refused access, a failed host read comes after the switch, so the reading bit stays
    // set.
    EXPECT_NE(state_of(unit) & unit_reading, 0u);
    const unit_record record = record_of(unit);
    if (record.stream != nullptr) {
      // A stream's error flag is sticky: left set, it would make later checks with ferror report a
      // failure that has already been returned to the caller.
      EXPECT_EQ(ferror(record.stream), 0) << "clearerr";
    }
    // The same unit number is connected again for the second path, so it must be released first.
    ASSERT_EQ(qelrt::disconnect(unit), 0);
  }
}

TEST_F(CharacterFailures, HostWriteErrorIsReported) {
  // /dev/full takes no byte: ENOSPC on write, and on the flush of a stream.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_EQ(qelrt::connect_descriptor(unit, full, access_mode::write, transfer_path::descriptor),
            0);
  errno = 0;
  // On the descriptor path the byte goes straight to the host, so the put itself returns the
  // error. On the stream path below, the put succeeds and the error appears at the flush.
  EXPECT_EQ(put(unit, 'x'), ENOSPC);
  EXPECT_EQ(errno, ENOSPC);
  ASSERT_EQ(qelrt::disconnect(unit), 0);

  const int full_stream = open("/dev/full", O_WRONLY);
  ASSERT_GE(full_stream, 0);
  ASSERT_EQ(qelrt::connect_descriptor(unit, full_stream, access_mode::write, transfer_path::stream),
            0);
  EXPECT_EQ(put(unit, 'x'), 0);  // into the stream's buffer
  EXPECT_EQ(flush(unit), ENOSPC);
  EXPECT_EQ(errno, ENOSPC);
  qelrt::disconnect(unit);
}

// A child process whose address space cannot hold the unit's buffer.
TEST_F(CharacterFailures, BufferThatCannotBeAllocatedIsEnomemAndTheReadingBitStays) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs the address space this test takes away";
#else
  write_file(file("in"), "abc");
  // This is 4294967040 bytes, 256 short of 4 GiB, which is more than the 2 GiB limit set below.
  const std::uint32_t huge_buffer = 0xFFFFFF00u;
  // The limit is set in a child because it would otherwise stay in force for the tests that
  // follow: an unprivileged process cannot raise its hard limit again.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Connected first: the unit's record is made then, its buffer only at
    // the first read.
    if (connect("in", access_mode::read, transfer_path::descriptor, huge_buffer) != 0) _exit(11);
    // With 32-bit pointers the address space is already too small for such a buffer, so no limit
    // is needed.
    if (!pointers_are_32_bits) {
      // Soft and hard limit are both 2147483648 bytes. The shift is done on a size_t because 1 <<
      // 31 does not fit a positive int.
      const rlimit limit{std::size_t{1} << 31, std::size_t{1} << 31};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    }
    char ch = 'k';
    errno = 0;
    // Assertions that fail in the child would not be recorded in the parent's results, so each
    // step has its own exit code: 11 connect, 10 limit, 12 the get, 13 the unit's record.
    if (get(unit, ch) != ENOMEM || errno != ENOMEM || ch != 'k') _exit(12);
    const unit_record record = record_of(unit);
    // The reading bit is set before the buffer is allocated, so after the failure the unit is
    // marked as reading but has no buffer.
    if ((record.state & unit_reading) == 0 || record.buffer_base != nullptr) _exit(13);
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // whose text would otherwise appear twice.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// ---------------------------------------------------------------------------
// Reading.

class Reading : public PathTest {};

TEST_P(Reading, EndOfFileIsMinusOneWithChUnchanged) {
  write_file(file("in"), "ab");
  ASSERT_EQ(connect("in", access_mode::read), 0);
  EXPECT_EQ(get_all(unit), "ab");
  char ch = 'k';
  // End of file is a status and not a host error, so errno must keep whatever it held. A nonzero
  // value shows that it is neither set nor cleared.
  errno = 1234;
  EXPECT_EQ(get(unit, ch), end_of_file);
  EXPECT_EQ(ch, 'k');
  EXPECT_EQ(errno, 1234);
  EXPECT_NE(state_of(unit) & unit_reading, 0u);
}

TEST_P(Reading, FirstReadMakesTheBufferAndSetsTheReadingBit) {
  write_file(file("in"), "xyz");
  ASSERT_EQ(connect("in", access_mode::read, 64), 0);
  // Connecting records the size but allocates nothing; the buffer appears with the first read.
  ASSERT_EQ(record_of(unit).buffer_base, nullptr);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'x');
  const unit_record record = record_of(unit);
  ASSERT_NE(record.buffer_base, nullptr);
  // The end mark follows from the size given to connect: base plus 64.
  EXPECT_EQ(record.buffer_end, record.buffer_base + 64);
  for (char* mark : record.spare_marks) EXPECT_EQ(mark, record.buffer_base);
  EXPECT_EQ(record.state & (unit_reading | unit_writing), unit_reading);
}

TEST_P(Reading, ReadAfterWriteFlushesThePendingOutputFirst) {
  ASSERT_EQ(connect("both", access_mode::read_write), 0);
  ASSERT_EQ(write_text(unit, "line"), 0);
  EXPECT_EQ(state_of(unit) & unit_writing, unit_writing);
  const std::uint64_t before = flushes();
  char ch = 'k';
  EXPECT_EQ(get(unit, ch), end_of_file);  // the record went out; the file ends there
  // Exactly one flush: the pending record is pushed once, before the switch to reading.
  EXPECT_EQ(flushes(), before + 1);
  EXPECT_EQ(contents(file("both")), "line\n");
  EXPECT_EQ(state_of(unit) & (unit_reading | unit_writing), unit_reading);
}

TEST_P(Reading, CharactersAndRecordsShareTheReadPosition) {
  write_file(file("in"), "first\nsecond\nthird\n");
  // The 19 bytes of the file do not fit a buffer of 8, so the records and characters below have to
  // continue correctly across refills.
  ASSERT_EQ(connect("in", access_mode::read, 8), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'f');
  int status = 0;
  // The record read starts where the character read stopped: after 'f', the rest of the line is
  // "irst".
  EXPECT_EQ(read_text(unit, status), "irst");
  EXPECT_EQ(status, 0);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 's');
  EXPECT_EQ(read_text(unit, status), "econd");
  EXPECT_EQ(get_all(unit), "third\n");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Reading,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

TEST_F(UnitTest, DescriptorUnitFillsItsBufferWithOneReadAndServesTheRestFromIt) {
  write_file(file("in"), std::string(100, 'r'));
  ASSERT_EQ(connect("in", access_mode::read, transfer_path::descriptor, 4096), 0);
  const long before = host_calls_of_read;
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(host_calls_of_read, before + 1);
  // One read fetched all 100 bytes and one of them was handed out, which leaves 99.
  EXPECT_EQ(read_ahead_of(unit), 99);
  for (int i = 1; i < 100; ++i) ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(host_calls_of_read, before + 1);
  EXPECT_EQ(get(unit, ch), end_of_file);
  // With the buffer used up, a second host read is needed to learn that the file has ended.
  EXPECT_EQ(host_calls_of_read, before + 2);
}

TEST_F(UnitTest, GetcReadsTheDefaultInputUnitAndMarksItsEndWithByte255) {
  write_file(file("in"), "q");
  ASSERT_EQ(
      qelrt::connect_file(5, file("in").c_str(), access_mode::read, transfer_path::descriptor), 0);
  char ch = 0;
  EXPECT_EQ(getc_(&ch, 1), 0);
  EXPECT_EQ(ch, 'q');
  EXPECT_EQ(getc_(&ch, 1), end_of_file);
  // This differs from fgetc_, which leaves ch unchanged at the end of the file.
  EXPECT_EQ(ch, byte_255);
  // Unit 5 is connected to another file without a disconnect first; the write access then makes it
  // unreadable.
  ASSERT_EQ(qelrt::connect_file(5, file("out").c_str(), access_mode::write, transfer_path::stream),
            0);
  ch = 'k';
  EXPECT_EQ(getc_(&ch, 1), 1029);
  EXPECT_EQ(errno, 1029);
  // Byte 255 marks the end of input or a failed start of the runtime. A refusal because of the
  // access mode leaves ch as it was.
  EXPECT_EQ(ch, 'k');
}

TEST_F(UnitTest, PutcWritesTheDefaultOutputUnit) {
  ASSERT_EQ(qelrt::connect_file(6, file("out").c_str(), access_mode::write, transfer_path::stream),
            0);
  const char text[] = "ok";
  EXPECT_EQ(putc_(text, 1), 0);
  EXPECT_EQ(putc_(text + 1, 1), 0);
  const std::int32_t default_output = 6;
  // On the stream path the two bytes wait in the stream's buffer, so the file is complete only
  // after this flush.
  EXPECT_EQ(flush_(&default_output), 0);
  EXPECT_EQ(contents(file("out")), "ok");
  ASSERT_EQ(qelrt::connect_file(6, file("out").c_str(), access_mode::read, transfer_path::stream),
            0);
  EXPECT_EQ(putc_(text, 1), 1028);
}

// When the default input or output unit is not open, getc_ and putc_ use
// the host's standard streams: shown in a child process whose standard
// input and output are files.
int in_child(const std::function<int()>& body) {
  // Without this, text buffered in the parent would be copied into the child. A child that flushes
  // stdout after redirecting it would then write that text into the test's file.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  // The value returned by body becomes the exit code, so it has to stay within 0 to 255. A child
  // ended by a signal, or a failed fork or wait, gives -1 instead.
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(UnitTest, GetcReadsStandardInputWhenTheDefaultInputUnitIsNotOpen) {
  write_file(file("typed"), "hi");
  const int failed_step = in_child([&] {
    const int typed = open(file("typed").c_str(), O_RDONLY);
    // The descriptor is replaced beneath the existing stdin stream, so getc_ can use the host's
    // stream unchanged.
    if (typed < 0 || dup2(typed, STDIN_FILENO) != STDIN_FILENO) return 1;
    // Closing unit 5 is what makes getc_ fall back to standard input; while it is open, the unit
    // is used.
    if (qelrt::disconnect(5) != 0) return 2;
    char ch = 0;
    if (getc_(&ch, 1) != 0 || ch != 'h') return 3;
    if (getc_(&ch, 1) != 0 || ch != 'i') return 4;
    errno = 4321;
    if (getc_(&ch, 1) != end_of_file || ch != byte_255 || errno != 4321) return 5;
    // A read error: standard input on a descriptor opened for writing only.
    const int output_only = open(file("typed").c_str(), O_WRONLY);
    if (output_only < 0 || dup2(output_only, STDIN_FILENO) != STDIN_FILENO) return 6;
    // The previous step left the end-of-file flag set on stdin, and the C library may answer from
    // that flag without trying to read. Clearing it forces the read that fails.
    clearerr(stdin);
    ch = 'k';
    // On this fallback a read error also stores byte 255, whereas fgetc_ leaves ch alone when the
    // host read fails.
    if (getc_(&ch, 1) != EBADF || ch != byte_255) return 7;
    if (ferror(stdin) != 0) return 8;
    return 0;
  });
  EXPECT_EQ(failed_step, 0);
}

TEST_F(UnitTest, PutcWritesStandardOutputWhenTheDefaultOutputUnitIsNotOpen) {
  const int failed_step = in_child([&] {
    const int shown = open(file("shown").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (shown < 0 || dup2(shown, STDOUT_FILENO) != STDOUT_FILENO) return 1;
    if (qelrt::disconnect(6) != 0) return 2;
    const char text[] = "ok";
    if (putc_(text, 1) != 0 || putc_(text + 1, 1) != 0) return 3;
    // flush_ on the closed unit pushes nothing; the bytes are stdout's.
    const std::int32_t default_output = 6;
    if (flush_(&default_output) != 0) return 4;
    // The child leaves through _exit, which does not flush stdio, so the bytes would be lost
    // without this call.
    if (std::fflush(stdout) != 0) return 5;
    return 0;
  });
  EXPECT_EQ(failed_step, 0);
  EXPECT_EQ(contents(file("shown")), "ok");
}

// ---------------------------------------------------------------------------
// Writing.

class Writing : public PathTest {};

TEST_P(Writing, ReadAheadIsGivenBackBeforeWrite) {
  write_file(file("both"), "0123456789ABCDEFGHIJ");
  ASSERT_EQ(connect("both", access_mode::read_write, 64), 0);
  char ch = 0;
  // The 64-byte buffer can take in all 20 bytes. After ten gets, ten are unread and the host's
  // position may already be at 20, ahead of the program's position 10.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '9');
  const long seeks_before = host_calls_of_lseek64;
  const long stream_seeks_before = host_calls_of_fseeko64;
  // The put must first move the host's position back from 20 to 10 on the descriptor path. Without
  // that, 'x' would be appended after 'J' instead of replacing 'A'.
  ASSERT_EQ(put(unit, 'x'), 0);
  if (on_stream()) {
    EXPECT_EQ(host_calls_of_fseeko64, stream_seeks_before + 1);
  } else {
    EXPECT_EQ(host_calls_of_lseek64, seeks_before + 1);
  }
  const unit_record record = record_of(unit);
  EXPECT_EQ(record.state & (unit_reading | unit_writing), unit_writing);
  // The three marks coincide, so the buffer holds neither unread input nor output. Bytes left
  // between them could later be mistaken for one or the other.
  EXPECT_EQ(record.data_start, record.buffer_base);
  EXPECT_EQ(record.cursor, record.buffer_base);
  EXPECT_EQ(record.data_end, record.buffer_base);
  ASSERT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("both")), "0123456789xBCDEFGHIJ");
}

TEST_P(Writing, SecondWriteInARowDoesNotSeekAgain) {
  write_file(file("both"), "abcdef");
  ASSERT_EQ(connect("both", access_mode::read_write), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  ASSERT_EQ(put(unit, 'X'), 0);
  // The two counters are added so that one check serves both paths, whichever seek the path uses.
  const long seeks = host_calls_of_lseek64 + host_calls_of_fseeko64;
  ASSERT_EQ(put(unit, 'Y'), 0);
  EXPECT_EQ(host_calls_of_lseek64 + host_calls_of_fseeko64, seeks);
  ASSERT_EQ(flush(unit), 0);
  // 'X' replaced 'b' at offset 1 and 'Y' replaced 'c' at offset 2. A second seek back would have
  // put 'Y' elsewhere.
  EXPECT_EQ(contents(file("both")), "aXYdef");
}

// What was given back to the file is input, never output.
TEST_P(Writing, GivenBackReadAheadIsNeverWrittenAsOutputByAFlush) {
  write_file(file("both"), "abcdefghij");
  ASSERT_EQ(connect("both", access_mode::read_write, 64), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  ASSERT_EQ(put(unit, 'X'), 0);
  ASSERT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("both")), "aXcdefghij");
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  // Checked again after the disconnect, which is another moment at which stale buffer contents
  // could be written out.
  EXPECT_EQ(contents(file("both")), "aXcdefghij");
}

TEST_P(Writing, GivenBackReadAheadIsNeverWrittenAsOutputByARecordWrite) {
  write_file(file("both"), "abcdefghij");
  ASSERT_EQ(connect("both", access_mode::read_write, 64), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  ASSERT_EQ(put(unit, 'X'), 0);
  ASSERT_EQ(write_text(unit, "R"), 0);
  ASSERT_EQ(flush(unit), 0);
  // The character takes offset 1 and the record "R" with its newline takes offsets 2 and 3, over
  // 'c' and 'd'. The rest, from 'e' on, must be the original bytes.
  EXPECT_EQ(contents(file("both")), "aXR\nefghij");
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents(file("both")), "aXR\nefghij");
}

TEST_P(Writing, WriteAfterARecordWriteFlushesTheRecordFirst) {
  ASSERT_EQ(connect("out", access_mode::write), 0);
  ASSERT_EQ(write_text(unit, "record"), 0);
  const std::uint64_t before = flushes();
  ASSERT_EQ(put(unit, '!'), 0);
  // The record waits in the unit's buffer, so it has to go out before the character or the two
  // would change places in the file.
  EXPECT_EQ(flushes(), before + 1);
  ASSERT_EQ(write_text(unit, "next"), 0);
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  // A character write adds no newline, so the next record continues the line that '!' began.
  EXPECT_EQ(contents(file("out")), "record\n!next\n");
}

// The open question of the brief: on the stream path the byte waits in the
// stream's buffer with the writing bit clear; flush_ pushes it all the same.
TEST_P(Writing, FlushPushesCharactersToTheFile) {
  ASSERT_EQ(connect("out", access_mode::write), 0);
  ASSERT_EQ(put(unit, 'a'), 0);
  ASSERT_EQ(put(unit, 'b'), 0);
  EXPECT_EQ(state_of(unit) & unit_writing, 0u);
  const std::uint64_t before = flushes();
  EXPECT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("out")), "ab");
  // The descriptor path has already written both bytes, so its flush has nothing to do. The stream
  // path needs one call.
  EXPECT_EQ(flushes(), before + (on_stream() ? 1 : 0));
  // Nothing is pending any more: no call of the runtime.
  EXPECT_EQ(flush(unit), 0);
  EXPECT_EQ(flushes(), before + (on_stream() ? 1 : 0));
}

TEST_P(Writing, FlushOfAUnitWithoutPendingOutputCallsNoRuntimeFlush) {
  write_file(file("in"), "abc");
  ASSERT_EQ(connect("in", access_mode::read_write), 0);
  char ch = 0;
  // The unit now holds read-ahead, which is input. A flush must not treat it as pending output.
  ASSERT_EQ(get(unit, ch), 0);
  const std::uint64_t before = flushes();
  EXPECT_EQ(flush(unit), 0);
  EXPECT_EQ(flushes(), before);
}

TEST_P(Writing, FlushOfPendingRecordsKeepsTheWritingBit) {
  ASSERT_EQ(connect("out", access_mode::write), 0);
  ASSERT_EQ(write_text(unit, "r"), 0);
  EXPECT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("out")), "r\n");
  // Flushing pushes the record but does not change the direction of the unit.
  EXPECT_NE(state_of(unit) & unit_writing, 0u);
}

// A character written on a stream unit and then read back: the stream's
// output is flushed before it is read.
TEST_P(Writing, ReadAfterACharacterWriteSeesTheFileAsWritten) {
  write_file(file("both"), "abc");
  ASSERT_EQ(connect("both", access_mode::read_write), 0);
  ASSERT_EQ(put(unit, 'X'), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  // The put moved the shared position to 1, so the next get returns 'b' and not the character just
  // written.
  EXPECT_EQ(ch, 'b');
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents(file("both")), "Xbc");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Writing,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

TEST_F(UnitTest, WriteWithNothingUnreadOnADescriptorUnitDoesNotSeek) {
  write_file(file("both"), "0123456789");
  // With a buffer of 5, the five gets below use up exactly one fill, and the host's position
  // equals the program's position.
  ASSERT_EQ(connect("both", access_mode::read_write, transfer_path::descriptor, 5), 0);
  char ch = 0;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(get(unit, ch), 0);
  ASSERT_EQ(read_ahead_of(unit), 0);
  const long seeks = host_calls_of_lseek64;
  ASSERT_EQ(put(unit, 'x'), 0);
  EXPECT_EQ(host_calls_of_lseek64, seeks);
  EXPECT_EQ(contents(file("both")), "01234x6789");
}

TEST_F(UnitTest, WriteWithNothingUnreadOnAStreamUnitSeeksByZero) {
  write_file(file("both"), "0123456789");
  ASSERT_EQ(connect("both", access_mode::read_write, transfer_path::stream, 5), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  const long seeks = host_calls_of_fseeko64;
  ASSERT_EQ(put(unit, 'x'), 0);
  // C requires a positioning call between input and output on one update stream. The seek is
  // therefore made even when it moves by zero, unlike on the descriptor path.
  EXPECT_EQ(host_calls_of_fseeko64, seeks + 1);
  ASSERT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("both")), "0x23456789");
}

TEST_F(UnitTest, DescriptorWriteGoesStraightToTheFileWithoutABuffer) {
  ASSERT_EQ(connect("out", access_mode::write, transfer_path::descriptor), 0);
  const long writes = host_calls_of_write;
  ASSERT_EQ(put(unit, 'z'), 0);
  EXPECT_EQ(host_calls_of_write, writes + 1);
  EXPECT_EQ(contents(file("out")), "z");
  // A unit that has only written characters on this path has no use for a buffer, so none is
  // allocated.
  EXPECT_EQ(record_of(unit).buffer_base, nullptr);
}

TEST_F(UnitTest, GivingBackFailsOnAPipeAndLeavesTheBits) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  // A pipe opened for reading and writing through one descriptor: /proc
  // gives the read end a second, writable, opening.
  const std::string both_ways = "/proc/self/fd/" + std::to_string(ends[0]);
  const int fd = open(both_ways.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The second opening keeps the pipe's read side alive, so the original descriptor can go.
  close(ends[0]);
  ASSERT_EQ(qelrt::connect_descriptor(unit, fd, access_mode::read_write, transfer_path::descriptor),
            0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  errno = 0;
  // The first get took "abc" into the buffer, so two bytes are unread and would have to be given
  // back by a seek. A pipe cannot seek, which yields ESPIPE.
  EXPECT_EQ(put(unit, 'x'), ESPIPE);
  EXPECT_EQ(state_of(unit) & (unit_reading | unit_writing), unit_reading);
  ASSERT_EQ(get(unit, ch), 0);
  // The failed put kept the unit in reading state with its buffer intact, so the next byte is
  // still available.
  EXPECT_EQ(ch, 'b');
  close(ends[1]);
}

// ---------------------------------------------------------------------------
// A CHARACTER argument of length 0 holds no byte.

TEST_F(UnitTest, ChOfLengthZeroIsNeverTouchedAndMovesNothing) {
  write_file(file("both"), "abc");
  ASSERT_EQ(connect("both", access_mode::read_write, transfer_path::descriptor), 0);
  // The argument is the middle byte. The neighbours would show a store just before or after it.
  char guarded[3] = {'<', '=', '>'};
  EXPECT_EQ(fgetc_(&unit, guarded + 1, 0), 0);
  EXPECT_EQ(fputc_(&unit, guarded + 1, 0), 0);
  EXPECT_EQ(std::string(guarded, 3), "<=>");
  // With length 0 neither call switches the unit's direction, so both bits are still clear.
  EXPECT_EQ(record_of(unit).state & (unit_reading | unit_writing), 0u);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'a');
  EXPECT_EQ(fgetc_(&unit, guarded + 1, 0), 0);
  EXPECT_EQ(fputc_(&unit, guarded + 1, 0), 0);
  EXPECT_EQ(std::string(guarded, 3), "<=>");
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'b');
  // A negative hidden length (its low 32 bits) holds no byte either.
  EXPECT_EQ(fgetc_(&unit, guarded + 1, static_cast<size_t>(-1)), 0);
  EXPECT_EQ(std::string(guarded, 3), "<=>");
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents(file("both")), "abc");

  // The state checks still come first.
  ASSERT_EQ(connect("both", access_mode::read, transfer_path::descriptor), 0);
  // A length of 0 does not excuse a put on a unit open for reading only.
  EXPECT_EQ(fputc_(&unit, guarded + 1, 0), 1028);
  qelrt::testing::forget_initialisation();
  qelrt::testing::fail_next_initialisation(1077);
  // getc_ normally stores byte 255 on this failure, but an argument of length 0 gives it no byte
  // to store into.
  EXPECT_EQ(getc_(guarded + 1, 0), 1077);
  EXPECT_EQ(std::string(guarded, 3), "<=>");
}

// ---------------------------------------------------------------------------
// Character I/O, positioning and the runtime's records mixed on one unit.

class Mixing : public PathTest {};

TEST_P(Mixing, TheFileHoldsExactlyWhatTheUserWrote) {
  ASSERT_EQ(connect("mixed", access_mode::read_write, 16), 0);
  ASSERT_EQ(write_text(unit, "alpha"), 0);
  ASSERT_EQ(put(unit, 'x'), 0);
  // "alpha" and its newline take 6 bytes and 'x' the seventh.
  EXPECT_EQ(tell(unit), 7);
  ASSERT_EQ(seek(unit, 0, SEEK_SET), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'a');
  EXPECT_EQ(tell(unit), 1);
  // The get left the position at 1, so 'A' replaces the 'l' and the first record becomes "aApha".
  ASSERT_EQ(put(unit, 'A'), 0);
  EXPECT_EQ(tell(unit), 2);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, 'p');
  int status = 0;
  EXPECT_EQ(read_text(unit, status), "ha");
  EXPECT_EQ(status, 0);
  // After 'p' at offset 2, the record read takes "ha" and the newline at offset 5, which ends at
  // 6.
  EXPECT_EQ(tell(unit), 6);
  EXPECT_EQ(read_text(unit, status), "x");
  // The last line has no newline but still counts as a record. End of file is reported by the read
  // after it.
  EXPECT_EQ(status, 0);
  read_text(unit, status);
  EXPECT_EQ(status, end_of_file);
  ASSERT_EQ(seek(unit, 0, SEEK_END), 0);
  ASSERT_EQ(write_text(unit, "omega"), 0);
  // The file ended at 7, and "omega" with its newline adds 6.
  EXPECT_EQ(tell(unit), 13);
  ASSERT_EQ(put(unit, '!'), 0);
  ASSERT_EQ(flush(unit), 0);
  EXPECT_EQ(contents(file("mixed")), "aApha\nxomega\n!");
  EXPECT_EQ(tell64(unit), 14);

  // Back into the middle: a record read, characters over the next record.
  ASSERT_EQ(seek64(unit, 6, SEEK_SET), 0);
  EXPECT_EQ(read_text(unit, status), "xomega");
  // Reading "xomega" from offset 6 ends at 13, so '?' replaces the '!' there. Stepping back one
  // byte and reading it returns the position to 14, where the last record is added.
  ASSERT_EQ(put(unit, '?'), 0);
  ASSERT_EQ(seek(unit, -1, SEEK_CUR), 0);
  ASSERT_EQ(get(unit, ch), 0);
  EXPECT_EQ(ch, '?');
  ASSERT_EQ(write_text(unit, "end"), 0);
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  EXPECT_EQ(contents(file("mixed")), "aApha\nxomega\n?end\n");
}

TEST_P(Mixing, CharactersReadAfterRecordsWrittenContinueTheFile) {
  ASSERT_EQ(connect("mixed", access_mode::read_write, 8), 0);
  for (const char* record : {"one", "two", "three"}) ASSERT_EQ(write_text(unit, record), 0);
  // "one" and its newline take offsets 0 to 3, so the second record starts at 4.
  ASSERT_EQ(seek(unit, 4, SEEK_SET), 0);
  EXPECT_EQ(get_all(unit), "two\nthree\n");
  ASSERT_EQ(seek(unit, 0, SEEK_SET), 0);
  char ch = 0;
  ASSERT_EQ(get(unit, ch), 0);
  for (char c : std::string("NE")) ASSERT_EQ(put(unit, c), 0);
  int status = 0;
  // 'o' was read and "NE" written over the rest of the word, so only the newline is left of this
  // record and its text is empty.
  EXPECT_EQ(read_text(unit, status), "");
  EXPECT_EQ(read_text(unit, status), "two");
  ASSERT_EQ(put(unit, 'T'), 0);
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  // After "two" the position is 8, the start of the third record, so 'T' replaces its 't'.
  EXPECT_EQ(contents(file("mixed")), "oNE\ntwo\nThree\n");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Mixing,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

// ---------------------------------------------------------------------------
// Threads.

class Threads : public PathTest {};

TEST_P(Threads, TwoWritersOnOneUnitLoseNoByte) {
  ASSERT_EQ(connect("out", access_mode::write, 32), 0);
  constexpr int count = 20000;
  auto writer = [&](char byte) {
    // ASSERT_EQ returns from the lambda alone, so a failure ends this thread's loop and the other
    // thread carries on.
    for (int i = 0; i < count; ++i) ASSERT_EQ(put(unit, byte), 0);
  };
  std::thread first(writer, 'a');
  std::thread second(writer, 'b');
  first.join();
  second.join();
  // The file is read back after the disconnect because bytes may still wait in a stream's buffer
  // until then.
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  const std::string text = contents(file("out"));
  EXPECT_EQ(text.size(), 2u * count);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'a'), count);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'b'), count);
}

TEST_P(Threads, TwoReadersOnOneUnitShareItsBytesExactlyOnce) {
  constexpr int count = 60000;
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('a' + i % 26));
  write_file(file("in"), text);
  ASSERT_EQ(connect("in", access_mode::read, 16), 0);
  // Each thread fills its own vector, so the test needs no lock and adds no ordering of its own
  // between the readers.
  std::vector<int> seen[2];
  auto reader = [&](std::vector<int>& bytes) {
    char ch = 0;
    int status;
    while ((status = get(unit, ch)) == 0) bytes.push_back(ch);
    EXPECT_EQ(status, end_of_file);
  };
  std::thread first(reader, std::ref(seen[0]));
  std::thread second(reader, std::ref(seen[1]));
  first.join();
  second.join();
  EXPECT_EQ(seen[0].size() + seen[1].size(), static_cast<std::size_t>(count));
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const auto expected = std::count(text.begin(), text.end(), letter);
    // Which thread gets which byte is open, so the sums are compared. With 60000 bytes, 'a' to 'r'
    // occur 2308 times and 's' to 'z' 2307 times; a byte taken twice or skipped changes a sum.
    EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), letter) +
                  std::count(seen[1].begin(), seen[1].end(), letter),
              expected);
  }
  const unit_record record = record_of(unit);
  EXPECT_EQ(record.cursor, record.data_end);
  // With the buffer used up, the position must equal the number of bytes handed out, 60000.
  EXPECT_EQ(tell(unit), count);
}

// A record is written under one hold: a character another thread puts
// lands before or after it, never inside.
TEST_P(Threads, CharactersBesideRecordsNeverLandInsideOne) {
  ASSERT_EQ(connect("out", access_mode::write, 32), 0);
  constexpr int count = 5000;
  const std::string record = "a whole record";
  std::thread recorder([&] {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(qelrt::write_record(unit, record.data(), record.size()), 0);
  });
  std::thread putter([&] {
    for (int i = 0; i < count; ++i) ASSERT_EQ(put(unit, '#'), 0);
  });
  recorder.join();
  putter.join();
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  const std::string text = contents(file("out"));
  const std::string line = record + "\n";
  int records = 0, characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The walk accepts a whole 15-byte line or a single '#' at each step. The record text contains
    // no '#', so a character inside a record makes the comparison fail and the assertion below
    // reports the place. Near the end, compare looks at the bytes that remain and does not run
    // past the text.
    if (text.compare(at, line.size(), line) == 0) {
      ++records;
      at += line.size();
    } else {
      ASSERT_EQ(text[at], '#') << "inside a record at " << at;
      ++characters;
      ++at;
    }
  }
  EXPECT_EQ(records, count);
  EXPECT_EQ(characters, count);
}

TEST_P(Threads, ReadersWritersAndTellersKeepTheUnitWhole) {
  write_file(file("both"), std::string(4000, '.'));
  ASSERT_EQ(connect("both", access_mode::read_write, 16), 0);
  std::atomic<bool> failed{false};
  auto worker = [&](int kind) {
    char ch = 0;
    for (int i = 0; i < 2000 && !failed; ++i) {
      int status = 0;
      // The threads start one step apart in the cycle of get, put and tell, so they tend to do
      // different things at the same time.
      switch ((i + kind) % 3) {
        case 0:
          status = get(unit, ch);
          break;
        case 1:
          status = put(unit, '#');
          break;
        case 2:
          // tell returns a position and not a status, so a value of 0 or more is turned into 0 to
          // fit the common check below.
          status = tell(unit) >= 0 ? 0 : 1;
          break;
      }
      // End of file is a legitimate answer to a get here and does not count as a failure.
      if (status != 0 && status != end_of_file) failed = true;
      const unit_record record = record_of(unit);
      // Whatever the other thread is doing, a record taken between calls must have data_start <=
      // cursor <= data_end and at most one of the two direction bits set.
      if (record.cursor < record.data_start || record.data_end < record.cursor ||
          (record.state & (unit_reading | unit_writing)) == (unit_reading | unit_writing))
        failed = true;
    }
  };
  std::thread first(worker, 0);
  std::thread second(worker, 1);
  first.join();
  second.join();
  EXPECT_FALSE(failed);
  ASSERT_EQ(qelrt::disconnect(unit), 0);
  const std::string text = contents(file("both"));
  // A put replaces a byte or extends the file, so the length cannot fall below the 4000 bytes it
  // began with.
  EXPECT_GE(text.size(), 4000u);
  EXPECT_EQ(text.find_first_not_of(".#"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Threads,
                         ::testing::Values(transfer_path::stream, transfer_path::descriptor));

}  // namespace
