// The last error as a number, as text in a CHARACTER variable and as a line
// on standard error, called as a Fortran compiler calls the routines.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qelrt/unit.h>

#include "fortran_text.h"
#include "libqel.h"
#include "scratch_directory.h"

using namespace std::string_literals;

// The runtime's catalogue, except that 1998 has an empty text.
constexpr std::int32_t number_with_empty_text = 1998;
// Defined in the test program under the runtime's own name, so a lookup of 1998 that reaches this
// symbol gets "" instead of the catalogue's answer. An empty text and a null pointer are different
// answers, and ErrorText expects the fallback for both 1998 and 1500.
extern "C" __attribute__((visibility("default"))) const char* __f90_rmsg(std::int32_t number) {
  using function = const char* (*)(std::int32_t);
  // RTLD_NEXT skips this definition and finds the following one; a plain call by name would
  // recurse for ever. The static keeps the lookup to one.
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "__f90_rmsg"));
  return number == number_with_empty_text ? "" : next(number);
}

// Pieces written to descriptor 2, one per write call, while recording.
// While stingy, every other write to it is interrupted by a signal and the
// others take at most 3 bytes, as a pipe does under signals.
static bool recording_writes = false;
static bool stingy_writes = false;
static std::vector<std::string> pieces_on_standard_error;
// The order of the steps counts: an interrupted call returns before it is recorded, and a
// shortened one is recorded at its shortened length, so the pieces are what was passed on to the
// real write.
extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* data,
                                                                size_t length) {
  using function = ssize_t (*)(int, const void*, size_t);
  static const auto next = reinterpret_cast<function>(dlsym(RTLD_NEXT, "write"));
  // Flipped before it is tested, so the first stingy call fails with EINTR, the second goes
  // through, the third fails again. The state lives on between calls and is not reset when
  // stingy_writes is cleared.
  static bool interrupt_next = true;
  if (stingy_writes && fd == STDERR_FILENO) {
    interrupt_next = !interrupt_next;
    if (!interrupt_next) {
      errno = EINTR;
      return -1;
    }
    // The caller sees the short count as the return value and has to go on from there. A text of
    // 33 bytes needs at least 11 accepted writes.
    length = std::min<size_t>(length, 3);
  }
  if (recording_writes && fd == STDERR_FILENO)
    pieces_on_standard_error.emplace_back(static_cast<const char*>(data), length);
  return next(fd, data, length);
}

namespace {

std::string fallback() { return __f90_mfmt(13); }

// A file that cannot be opened reads as an empty string, not as an error.
std::string file_contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// gerror_ into a variable of length bytes, with errno set to number.
std::string gerror_text(int number, std::size_t length) {
  // The filler is neither a blank nor part of an expected text, so a byte that gerror_ leaves
  // unwritten shows in the comparison.
  std::string variable(length, '?');
  // Set after the string is built, because an allocation may change errno.
  errno = number;
  gerror_(variable.data(), variable.size());
  EXPECT_EQ(errno, number) << "gerror_ changed errno";
  return variable;
}

TEST(ErrorNumber, IsErrnoAsTheLastFailingRoutineLeftIt) {
  errno = ENOENT;
  EXPECT_EQ(ierrno_(), ENOENT);
  const std::int32_t unit = -1;
  std::int32_t statb[13];
  EXPECT_EQ(fstat_(&unit, statb), 1001);
  EXPECT_EQ(ierrno_(), 1001);
  EXPECT_EQ(errno, 1001);
}

TEST(ErrorText, ComesFromTheSourceOfItsRange) {
  struct text_case {
    const char* what;
    int number;
    // A copy, since strerror may reuse its buffer and the table below calls it three times before
    // any text is compared.
    std::string text;
  };
  const text_case cases[] = {
      {"host number", ENOENT, std::strerror(ENOENT)},
      {"errno 0", 0, std::strerror(0)},
      {"host number without a name", 999, std::strerror(999)},
      {"runtime number", 1001, "negative unit number"},
      {"runtime number without text", 1500, fallback()},
      {"runtime number with an empty text", number_with_empty_text, fallback()},
      {"program number", 2021, "OpenMP lock not initialised"},
      {"second program number", 2022, __f90_pmsg(2022)},
      {"program number without text", 2500, fallback()},
  };
  for (const text_case& c : cases) {
    // The whole variable is compared, so the blanks after the text count as much as the text
    // itself.
    EXPECT_EQ(gerror_text(c.number, 100), padded(c.text, 100)) << c.what;
  }
  EXPECT_EQ(__f90_rmsg(2021), nullptr) << "2021 must be looked up in the program catalogue";
}

// The test does not set errno here: the 1001 that gerror_ turns into text is the one fstat_ left
// behind for unit -1.
TEST(ErrorText, AfterAFailingUnitRoutineIsTheRuntimes) {
  const std::int32_t unit = -1;
  std::int32_t statb[13];
  ASSERT_EQ(fstat_(&unit, statb), 1001);
  std::string variable(40, '?');
  gerror_(variable.data(), variable.size());
  EXPECT_EQ(variable, padded(__f90_rmsg(1001), 40));
  EXPECT_EQ(errno, 1001);
}

TEST(ErrorText, IsCutToAShortVariableWithoutBlanks) {
  const std::string text = std::strerror(ENOENT);
  EXPECT_EQ(gerror_text(ENOENT, 5), text.substr(0, 5));
  EXPECT_EQ(gerror_text(ENOENT, text.size()), text);
  // Nothing is written into a variable of length 0 (or a negative one).
  std::string guarded = "????";
  errno = ENOENT;
  // The pointer goes to the middle of the four characters, so a stray write just before it or
  // after it would show.
  gerror_(guarded.data() + 2, 0);
  gerror_(guarded.data() + 2, negative_length);
  EXPECT_EQ(guarded, "????");
  EXPECT_EQ(errno, ENOENT);
}

// Descriptors 1 and 2 sent to files for the length of one call.
class captured_output {
 public:
  captured_output() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      // saved_ is indexed by the descriptor number itself, hence three elements of which the first
      // stays -1.
      saved_[fd] = dup(fd);
      const int file = open(path(fd).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(file, fd);
      close(file);
    }
  }
  ~captured_output() { restore(); }
  captured_output(const captured_output&) = delete;
  captured_output& operator=(const captured_output&) = delete;

  // May be called more than once: -1 marks a descriptor already put back, so the destructor does
  // nothing after an explicit restore.
  void restore() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      if (saved_[fd] == -1) continue;
      dup2(saved_[fd], fd);
      close(saved_[fd]);
      saved_[fd] = -1;
    }
  }
  // Both descriptors are put back first, whichever file is asked for, so a failure reported
  // afterwards reaches the real output again.
  std::string standard_output() {
    restore();
    return file_contents(path(STDOUT_FILENO));
  }
  std::string standard_error() {
    restore();
    return file_contents(path(STDERR_FILENO));
  }

 private:
  std::string path(int fd) const { return scratch_ / ("fd" + std::to_string(fd)); }

  scratch_directory scratch_;
  int saved_[3] = {-1, -1, -1};
};

// perror_ of string with errno set to number: what reached descriptor 2.
std::string perror_output(const std::string& string, int number) {
  captured_output captured;
  // Comes after the capture is set up, as dup, open and close may change errno themselves.
  errno = number;
  perror_(string.data(), string.size());
  EXPECT_EQ(errno, number) << "perror_ changed errno";
  EXPECT_EQ(captured.standard_output(), "") << "perror_ wrote to standard output";
  return captured.standard_error();
}

TEST(ErrorLine, IsTheCallersTextThenTheMessageAndOneNewline) {
  const std::string no_such_file = std::strerror(ENOENT);
  struct line_case {
    const char* what;
    std::string string;
    int number;
    std::string line;
  };
  // Trailing blanks shrink to one and do not vanish: "myprog" padded to 40 gives "myprog " before
  // the message, while the bare "myprog" has no blank to keep. A string of blanks alone adds
  // nothing. The s suffix on the NUL case keeps the characters after the NUL in the length passed.
  const line_case cases[] = {
      {"text ending in a separator", "open failed: ", ENOENT,
       "open failed: " + no_such_file + "\n"},
      {"separator in a padded variable", padded("open failed: ", 40), ENOENT,
       "open failed: " + no_such_file + "\n"},
      {"name in a padded variable", padded("myprog", 40), ENOENT, "myprog " + no_such_file + "\n"},
      {"name without a separator", "myprog", ENOENT, "myprog" + no_such_file + "\n"},
      {"text up to a NUL", "abc\0: junk"s, ENOENT, "abc" + no_such_file + "\n"},
      {"all blanks", "    ", ENOENT, no_such_file + "\n"},
      {"empty", "", ENOENT, no_such_file + "\n"},
      {"runtime number", "fstat: ", 1001, "fstat: negative unit number\n"},
      {"number without text", "x: ", 1500, "x: " + fallback() + "\n"},
  };
  for (const line_case& c : cases) {
    EXPECT_EQ(perror_output(c.string, c.number), c.line) << c.what;
  }
}

TEST(ErrorLine, IsWrittenInThreePiecesStraightToTheDescriptor) {
  captured_output captured;
  pieces_on_standard_error.clear();
  // Recording covers the one call, so that nothing the test framework writes to descriptor 2 can
  // join the pieces.
  recording_writes = true;
  errno = 1001;
  perror_("unit: ", 6);
  recording_writes = false;
  captured.restore();
  const std::vector<std::string> expected = {"unit: ", "negative unit number", "\n"};
  EXPECT_EQ(pieces_on_standard_error, expected);
}

TEST(ErrorLine, ArrivesWholeThroughSignalsAndShortWrites) {
  std::string line;
  {
    captured_output captured;
    stingy_writes = true;
    errno = ENOENT;
    perror_("open of a long file name failed: ", 33);
    // Taken at once, because restoring the descriptors and reading the file may change errno
    // before the check.
    const int after = errno;
    stingy_writes = false;
    line = captured.standard_error();
    EXPECT_EQ(after, ENOENT);
  }
  EXPECT_EQ(line, "open of a long file name failed: "s + std::strerror(ENOENT) + "\n");
}

// Each write to the closed descriptor fails with EBADF, which must not replace the caller's
// ENOENT. Nothing may open a file before the dup2, as it could be given the free number 2.
TEST(ErrorLine, KeepsErrnoWhenStandardErrorIsClosed) {
  const int saved = dup(STDERR_FILENO);
  close(STDERR_FILENO);
  errno = ENOENT;
  perror_("lost: ", 6);
  const int after = errno;
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(after, ENOENT);
}

}  // namespace
