// The unit routines on units that gfortran opened with OPEN, checked against
// what its own statements did: a unit closed and opened again is the new
// connection for every routine, failed writes and reads come back as the
// host's error numbers, and positioning writes pending output first.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "gfortran_statements.h"
#include "libqel.h"
#include "scratch_directory.h"

namespace {

constexpr std::int32_t unit = 10;
constexpr int end_of_file = -1;

int get(char& ch) { return fgetc_(&unit, &ch, 1); }
int put(char ch) { return fputc_(&unit, &ch, 1); }
int flush() { return flush_(&unit); }
int seek(std::int32_t offset, std::int32_t from) { return fseek_(&unit, &offset, &from); }

std::FILE* stream_of_unit() {
  const std::intptr_t address = getfilep_(&unit);
  return address == -1 ? nullptr : reinterpret_cast<std::FILE*>(address);
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool writable(const std::string& action) { return action != "read"; }
bool readable(const std::string& action) { return action != "write"; }

// A unit opened on a file with one ACTION, used, closed and opened again:
// on the same file or another, with another ACTION or the same, at the
// position where the first connection was left (the end of a file of the
// same size) or elsewhere.
struct reopening {
  const char* name;
  const char* first_action;
  bool other_file;
  const char* second_action;
  bool same_position;
};

void PrintTo(const reopening& sequence, std::ostream* out) { *out << sequence.name; }

class Reopened : public ::testing::TestWithParam<reopening> {
 protected:
  // The first connection, left at the end of "abcdef" plus one character
  // written or at the end of what was read; then the second one, opened.
  void open_twice() {
    const reopening& sequence = GetParam();
    ASSERT_EQ(gfortran::open(unit, first, sequence.first_action, "append"), 0);
    char ch = 0;
    if (writable(sequence.first_action)) {
      ASSERT_EQ(put('g'), 0);
    } else {
      ASSERT_EQ(seek(0, 0), 0);
      while (get(ch) == 0) {
      }
    }
    first_stream = stream_of_unit();
    ASSERT_NE(first_stream, nullptr);
    ASSERT_EQ(gfortran::close(unit), 0);
    ASSERT_EQ(gfortran::open(unit, sequence.other_file ? second : first, sequence.second_action,
                             sequence.same_position ? "append" : "rewind"),
              0);
  }

  void TearDown() override {
    gfortran::close(unit);
    if (first_stream != nullptr) std::fclose(first_stream);
  }

  scratch_directory scratch;
  // The second of the size of the first after a character is written, so
  // that the ends of both are where a write left the first.
  const std::string first = scratch.file("first", "abcdef");
  const std::string second = scratch.file("second", "uvwxyzq");
  std::FILE* first_stream = nullptr;
};

TEST_P(Reopened, CharactersSeeTheNewConnection) {
  open_twice();
  const reopening& sequence = GetParam();
  const bool at_end = sequence.same_position;
  char ch = '#';
  const int read = get(ch);
  if (!readable(sequence.second_action)) {
    EXPECT_EQ(read, 1029);
  } else if (at_end) {
    EXPECT_EQ(read, end_of_file);
  } else {
    EXPECT_EQ(read, 0);
    EXPECT_EQ(ch, sequence.other_file ? 'u' : 'a');
  }
  const int written = put('Z');
  EXPECT_EQ(written, writable(sequence.second_action) ? 0 : 1028);
  ASSERT_EQ(gfortran::close(unit), 0);
  const std::string file = contents(sequence.other_file ? second : first);
  EXPECT_EQ(file.find('Z') != std::string::npos, written == 0) << file;
}

TEST_P(Reopened, GetfilepGivesTheNewConnectionsStream) {
  open_twice();
  const reopening& sequence = GetParam();
  std::FILE* stream = stream_of_unit();
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(stream, first_stream);
  EXPECT_EQ(stream_of_unit(), stream) << "the same connection, the same stream";
  if (writable(sequence.second_action)) {
    ASSERT_GE(std::fputs("<stream>", stream), 0);
    ASSERT_EQ(std::fflush(stream), 0);
  }
  ASSERT_EQ(gfortran::close(unit), 0);
  std::fclose(stream);
  const std::string file = contents(sequence.other_file ? second : first);
  EXPECT_EQ(file.find("<stream>") != std::string::npos, writable(sequence.second_action)) << file;
  if (!sequence.other_file) return;
  EXPECT_EQ(contents(first).find("<stream>"), std::string::npos) << "into the closed file";
}

// Not among them: opened again read-only, and brought by the program's own
// statements to where this thread's last character was written (see
// host_unit.cc).
const reopening sequences[] = {
    {"SameFileSameActionSamePosition", "readwrite", false, "readwrite", true},
    {"SameFileSameActionOtherPosition", "readwrite", false, "readwrite", false},
    {"OtherFileSameActionSamePosition", "readwrite", true, "readwrite", true},
    {"OtherFileSameActionOtherPosition", "readwrite", true, "readwrite", false},
    {"SameFileWriteOnlySamePosition", "readwrite", false, "write", true},
    {"SameFileWriteOnlyOtherPosition", "readwrite", false, "write", false},
    {"OtherFileWriteOnlySamePosition", "readwrite", true, "write", true},
    {"SameFileReadOnlyOtherPosition", "write", false, "read", false},
    {"OtherFileReadOnlyOtherPosition", "readwrite", true, "read", false},
    {"ReadOnlyToReadWriteSamePosition", "read", false, "readwrite", true},
    {"ReadOnlyToWriteOnlyOtherFile", "read", true, "write", false},
};

// Names each case of a table after its name.
const auto by_name = [](const auto& test) { return std::string(test.param.name); };

INSTANTIATE_TEST_SUITE_P(Sequences, Reopened, ::testing::ValuesIn(sequences), by_name);

// The rule of the streams of getfilep_: each is the caller's, to close when
// it likes; the library never hands out one that was closed.
class GetfilepStreams : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gfortran::open(unit, path, "readwrite"), 0); }
  void TearDown() override { gfortran::close(unit); }

  scratch_directory scratch;
  const std::string path = scratch.file("data", "");
};

TEST_F(GetfilepStreams, ClosedByTheCallerAfterCloseIsNeverGivenAgain) {
  for (int round = 0; round < 3; ++round) {
    std::FILE* stream = stream_of_unit();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(gfortran::close(unit), 0);
    std::fclose(stream);
    ASSERT_EQ(gfortran::open(unit, path, "readwrite", "append"), 0);
  }
  std::FILE* stream = stream_of_unit();
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(std::fputs("live\n", stream), 0);
  ASSERT_EQ(std::fclose(stream), 0);
  EXPECT_EQ(contents(path), "live\n");
}

TEST_F(GetfilepStreams, ClosedByTheCallerWhileTheUnitIsOpenIsNeverGivenAgain) {
  std::FILE* stream = stream_of_unit();
  ASSERT_NE(stream, nullptr);
  const int stream_descriptor = fileno(stream);
  std::fclose(stream);
  // A descriptor of the same open file now where the stream's was.
  const int copy = dup(getfd_(&unit));
  ASSERT_EQ(copy, stream_descriptor);
  std::FILE* again = stream_of_unit();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(fileno(again), copy);
  ASSERT_GE(std::fputs("again\n", again), 0);
  ASSERT_EQ(std::fclose(again), 0);
  close(copy);
  EXPECT_EQ(contents(path), "again\n");
}

TEST_F(GetfilepStreams, ReopeningKeepsNothingOpenThatTheCallerClosed) {
  auto open_descriptors = [] {
    int count = 0;
    for (int descriptor = 0; descriptor < 1024; ++descriptor)
      if (fcntl(descriptor, F_GETFD) != -1) ++count;
    return count;
  };
  const int before = open_descriptors();
  for (int round = 0; round < 20; ++round) {
    std::FILE* stream = stream_of_unit();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream_of_unit(), stream);
    ASSERT_EQ(gfortran::close(unit), 0);
    ASSERT_EQ(gfortran::open(unit, path, round % 2 == 0 ? "read" : "readwrite"), 0);
    std::fclose(stream);
  }
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(GetfilepStreams, OutputOfTheUnitComesBeforeTheStreams) {
  ASSERT_EQ(gfortran::write(unit, "record"), 0);
  std::FILE* stream = stream_of_unit();
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(std::fputs("stream\n", stream), 0);
  ASSERT_EQ(std::fflush(stream), 0);
  ASSERT_EQ(gfortran::write(unit, "second"), 0);
  ASSERT_EQ(stream_of_unit(), stream);
  ASSERT_GE(std::fputs("stream again\n", stream), 0);
  ASSERT_EQ(std::fclose(stream), 0);
  EXPECT_EQ(contents(path), "record\nstream\nsecond\nstream again\n");
}

// Output that the host refuses: gfortran's own WRITE, CLOSE and FLUSH say
// nothing; the library's routines give the host's number.
struct refusing_file {
  const char* name;
  const char* path;  // empty: a file limited by RLIMIT_FSIZE
  const char* access;
  int error;
};

void PrintTo(const refusing_file& file, std::ostream* out) { *out << file.name; }

class RefusedGfortranOutput : public ::testing::TestWithParam<refusing_file> {
 protected:
  // Expects body to give 0 in a child process (where the limit and the
  // signal stay), with the unit open for writing on the file: a limited one
  // may grow to 8 bytes, and SIGXFSZ is ignored.
  void expect_zero_from(const std::function<int()>& body) {
    const refusing_file& file = GetParam();
    const std::string path = *file.path != '\0' ? std::string(file.path) : scratch / "limited";
    const auto run = [&] {
      if (*file.path == '\0') {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
      }
      if (gfortran::open(unit, path, "write", "rewind", file.access) != 0) return 101;
      return body();
    };
    EXPECT_EXIT(_exit(run()), ::testing::ExitedWithCode(0), "");
  }

  scratch_directory scratch;
};

TEST_P(RefusedGfortranOutput, FlushGivesTheErrorOfRecords) {
  const int error = GetParam().error;
  expect_zero_from([&] {
    if (gfortran::write(unit, "a record longer than the limit") != 0) return 102;
    errno = 0;
    if (flush() != error) return 103;
    return errno == error ? 0 : 104;
  });
}

// The character that meets the refusal, or else the flush, says why.
TEST_P(RefusedGfortranOutput, CharactersOrTheirFlushGiveTheError) {
  const int error = GetParam().error;
  expect_zero_from([&] {
    int status = 0;
    for (char ch : std::string("characters past the limit\n"))
      if ((status = put(ch)) != 0) break;
    if (status == 0) status = flush();
    return status == error ? 0 : 102;
  });
}

// Only where output can be pending after the WRITE.
class RefusedPendingOutput : public RefusedGfortranOutput {};

TEST_P(RefusedPendingOutput, FseekAndGetfilepReportWhatTheyCannotWrite) {
  const int error = GetParam().error;
  expect_zero_from([&] {
    if (gfortran::write(unit, "a record longer than the limit") != 0) return 102;
    if (seek(0, 0) != error) return 103;
    errno = 0;
    if (getfilep_(&unit) != -1) return 104;
    return errno == error ? 0 : 105;
  });
}

// gfortran buffers the output of a regular file; the records of a device
// it writes, and loses, inside the WRITE.
const refusing_file devices[] = {
    {"DevFullRecords", "/dev/full", "sequential", ENOSPC},
    {"DevFullStream", "/dev/full", "stream", ENOSPC},
};
const refusing_file limited_files[] = {
    {"SizeLimitRecords", "", "sequential", EFBIG},
    {"SizeLimitStream", "", "stream", EFBIG},
};

INSTANTIATE_TEST_SUITE_P(Devices, RefusedGfortranOutput, ::testing::ValuesIn(devices), by_name);
INSTANTIATE_TEST_SUITE_P(LimitedFiles, RefusedGfortranOutput, ::testing::ValuesIn(limited_files),
                         by_name);
INSTANTIATE_TEST_SUITE_P(LimitedFiles, RefusedPendingOutput, ::testing::ValuesIn(limited_files),
                         by_name);

TEST(GfortranUnits, FlushOfOutputThatArrivedGivesZero) {
  scratch_directory scratch;
  const std::string path = scratch / "written";
  for (const char* file : {path.c_str(), "/dev/null"}) {
    ASSERT_EQ(gfortran::open(unit, file, "write", "rewind", "sequential"), 0);
    ASSERT_EQ(gfortran::write(unit, "record"), 0);
    EXPECT_EQ(flush(), 0) << file;
    EXPECT_EQ(gfortran::close(unit), 0);
  }
  EXPECT_EQ(contents(path), "record\n");
}

// /proc/self/mem at offset 0 refuses to be read: EIO.
TEST(GfortranUnits, ReadErrorIsTheHostsNumber) {
  ASSERT_EQ(gfortran::open(unit, "/proc/self/mem", "read"), 0);
  char ch = '#';
  errno = 0;
  EXPECT_EQ(get(ch), EIO);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(ch, '#');
  gfortran::close(unit);
  // The default input unit, which marks CH.
  ASSERT_EQ(gfortran::open(5, "/proc/self/mem", "read"), 0);
  EXPECT_EQ(getc_(&ch, 1), EIO);
  EXPECT_EQ(static_cast<unsigned char>(ch), 0xFF);
  gfortran::close(5);
}

TEST(GfortranUnits, EndOfFileLeavesErrnoAlone) {
  scratch_directory scratch;
  ASSERT_EQ(gfortran::open(unit, scratch.file("one", "1"), "read"), 0);
  char ch = 0;
  ASSERT_EQ(get(ch), 0);
  errno = 1234;
  EXPECT_EQ(get(ch), end_of_file);
  EXPECT_EQ(errno, 1234);
  EXPECT_EQ(ch, '1');
  gfortran::close(unit);
}

// Output pending in the unit, from a WRITE or from fputc_, is in the file
// when fseek_ returns, where it was written; the unit then moves.
TEST(GfortranUnits, FseekWritesPendingOutputFirst) {
  scratch_directory scratch;
  const std::string path = scratch / "pending";
  for (bool by_record : {true, false}) {
    ASSERT_EQ(gfortran::open(unit, path, "readwrite", "rewind"), 0);
    if (by_record) {
      ASSERT_EQ(gfortran::write(unit, "pending"), 0);
    } else {
      for (char ch : std::string("pending\n")) ASSERT_EQ(put(ch), 0);
    }
    ASSERT_EQ(seek(2, 0), 0);
    EXPECT_EQ(contents(path), "pending\n") << (by_record ? "WRITE" : "fputc_");
    char ch = 0;
    ASSERT_EQ(get(ch), 0);
    EXPECT_EQ(ch, 'n');
    ASSERT_EQ(gfortran::close(unit), 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
}

}  // namespace

namespace {

// Beyond 2147483647 the 32-bit routines refuse with EOVERFLOW and the unit
// stays where it was, from each origin.
TEST(GfortranUnits, NarrowRoutinesRefuseBeyond32Bits) {
  scratch_directory scratch;
  const std::string path = scratch / "large";
  constexpr std::int64_t large = 3000000000;
  { std::ofstream make(path); }
  ASSERT_EQ(truncate64(path.c_str(), large), 0);
  ASSERT_EQ(gfortran::open(unit, path, "read", "rewind"), 0);
  const std::int32_t from_start = 0;
  ASSERT_EQ(fseeko64_(&unit, &large, &from_start), 0);
  errno = 0;
  EXPECT_EQ(ftell_(&unit), -EOVERFLOW);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_EQ(seek(0, 1), EOVERFLOW);
  EXPECT_EQ(ftello64_(&unit), large);
  ASSERT_EQ(seek(-2147483647, 1), 0);
  constexpr std::int64_t back = large - 2147483647;
  EXPECT_EQ(ftello64_(&unit), back);
  EXPECT_EQ(ftell_(&unit), back);
  EXPECT_EQ(seek(2147483647, 1), EOVERFLOW);
  EXPECT_EQ(ftello64_(&unit), back);
  EXPECT_EQ(seek(0, 2), EOVERFLOW);
  EXPECT_EQ(ftello64_(&unit), back);
  EXPECT_EQ(seek(-1000000000, 2), 0);
  EXPECT_EQ(ftell_(&unit), large - 1000000000);
  ASSERT_EQ(gfortran::close(unit), 0);
}

// Beyond 2 GiB the wide seek reports what it did, from each origin: the
// runtime for a 32-bit host calls a seek failed whose new position has bit
// 31 set in its low 32 bits, though the unit moved there. A target before
// the start is still refused, and the unit stays.
TEST(GfortranUnits, WideSeeksBeyond2GiBReportWhereTheUnitWent) {
  scratch_directory scratch;
  const std::string path = scratch / "large";
  constexpr std::int64_t gib = std::int64_t{1} << 30;
  constexpr std::int64_t size = 7 * gib;
  { std::ofstream make(path); }
  ASSERT_EQ(truncate64(path.c_str(), size), 0);
  ASSERT_EQ(gfortran::open(unit, path, "readwrite", "rewind"), 0);
  constexpr std::int64_t middle = 5 * gib;
  for (const std::int64_t target :
       {2 * gib, std::int64_t{3000000000}, 4 * gib - 1, 6 * gib, 2 * gib - 1, 4 * gib}) {
    const struct {
      std::int32_t from;
      std::int64_t offset;
    } seeks[] = {{0, target}, {1, target - middle}, {2, target - size}};
    for (const auto& s : seeks) {
      SCOPED_TRACE(::testing::Message() << target << " from " << s.from);
      std::int32_t from_start = 0;
      std::int64_t start = s.from == 1 ? middle : 0;
      ASSERT_EQ(fseeko64_(&unit, &start, &from_start), 0);
      errno = 12345;
      EXPECT_EQ(fseeko64_(&unit, &s.offset, &s.from), 0);
      EXPECT_EQ(errno, 12345);
      EXPECT_EQ(ftello64_(&unit), target);
    }
  }
  // A character written there lands there.
  constexpr std::int64_t far = 3 * gib + gib / 2;
  std::int32_t from_start = 0;
  ASSERT_EQ(fseeko64_(&unit, &far, &from_start), 0);
  ASSERT_EQ(put('x'), 0);
  ASSERT_EQ(flush(), 0);
  {
    std::ifstream file(path, std::ios::binary);
    file.seekg(far);
    EXPECT_EQ(file.get(), 'x');
  }
  const std::int64_t before_start = -1;
  EXPECT_EQ(fseeko64_(&unit, &before_start, &from_start), EINVAL);
  EXPECT_EQ(ftello64_(&unit), far + 1);
  ASSERT_EQ(gfortran::close(unit), 0);
}

}  // namespace
