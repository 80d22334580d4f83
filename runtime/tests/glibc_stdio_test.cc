// The functions of qelrt/glibc_stdio.h on real streams. Built twice: with
// glibc's internals (where the host has them) and with the portable
// branches. Both give the same answers where the header promises it, and
// each its own where the header says they differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "fixtures.h"
#include "qelrt/glibc_stdio.h"

#if QEL_HAVE_GLIBC_STDIO_INTERNALS
#define STDIO_SUITE GlibcStdioInternals
#else
#define STDIO_SUITE PortableStdio
#endif

namespace {

using qelrt_test::scratch_directory;

constexpr bool with_internals = QEL_HAVE_GLIBC_STDIO_INTERNALS != 0;

std::string numbered_bytes(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

// Reads stream to its end as the library's fast path does: a byte from the
// read buffer when there is one, else getc. taken counts the first kind.
std::string read_as_fast_path(std::FILE* stream, std::size_t& taken) {
  std::string bytes;
  taken = 0;
  for (;;) {
    char byte = 0;
    if (qelrt::take_buffered_byte(stream, &byte)) {
      ++taken;
      bytes.push_back(byte);
      continue;
    }
    const int next = getc_unlocked(stream);
    if (next == EOF) return bytes;
    bytes.push_back(static_cast<char>(next));
  }
}

TEST(STDIO_SUITE, BufferedBytesComeAsGetcGivesThem) {
  scratch_directory scratch;
  const std::string path = scratch.path("bytes");
  const std::string contents = numbered_bytes(1000);
  qelrt_test::write_file(path, contents);
  std::FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  // A small buffer: many refills, each followed by bytes to take.
  char buffer[64];
  ASSERT_EQ(setvbuf(stream, buffer, _IOFBF, sizeof buffer), 0);

  std::size_t taken = 0;
  const int first = getc_unlocked(stream);
  ASSERT_EQ(first, 'a');
  // A byte pushed back is the next one, then the file goes on.
  ASSERT_EQ(ungetc('X', stream), 'X');
  std::string expected = contents;
  expected[0] = 'X';
  EXPECT_EQ(read_as_fast_path(stream, taken), expected);
  EXPECT_EQ(taken > 0, with_internals);
  EXPECT_TRUE(std::feof(stream));

  // Where the stream stands counts the bytes taken, as it counts getc's.
  std::rewind(stream);
  for (int i = 0; i < 100; ++i) {
    char byte = 0;
    if (!qelrt::take_buffered_byte(stream, &byte)) byte = static_cast<char>(getc_unlocked(stream));
    ASSERT_EQ(byte, contents[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(std::ftell(stream), 100);
  std::fclose(stream);
}

TEST(STDIO_SUITE, AStreamBeingWrittenHasNoByteToTake) {
  scratch_directory scratch;
  std::FILE* stream = std::fopen(scratch.path("written").c_str(), "w+");
  ASSERT_NE(stream, nullptr);
  ASSERT_GE(std::fputs("pending", stream), 0);
  char byte = '?';
  EXPECT_FALSE(qelrt::take_buffered_byte(stream, &byte));
  EXPECT_EQ(byte, '?');
  std::fclose(stream);
}

// A stream closed by its user, as a caller who kept its address holds it
// (out of line: the address is only compared, never used).
[[gnu::noinline]] std::FILE* closed_stream(const std::string& path, int& descriptor) {
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (stream == nullptr) return nullptr;
  descriptor = fileno(stream);
  std::fclose(stream);
  return stream;
}

// Whether each kind of stream counts as still open, and errno after it.
TEST(STDIO_SUITE, StillOpenStreamSaysWhatEachBranchPromises) {
  scratch_directory scratch;
  const std::string path = scratch.path("file");
  qelrt_test::write_file(path, "text\n");
  const int elsewhere = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(elsewhere, 0);

  std::FILE* open_stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(open_stream, nullptr);
  const int open_descriptor = fileno(open_stream);

  // Closed, and its descriptor's number opened again on another file, with
  // no stream made on it.
  int reused_descriptor = -1;
  std::FILE* reused = closed_stream(path, reused_descriptor);
  ASSERT_NE(reused, nullptr);
  ASSERT_EQ(dup2(elsewhere, reused_descriptor), reused_descriptor);

  // Closed, its descriptor too (the number is not the one just reused).
  int closed_descriptor = -1;
  std::FILE* closed = closed_stream(path, closed_descriptor);
  ASSERT_NE(closed, nullptr);

  struct stream_case {
    const char* what;
    std::FILE* stream;
    int descriptor;
    bool internals_answer;
    bool portable_answer;
  };
  const stream_case cases[] = {
      // The portable branch cannot tell, and never takes a stream for open.
      {"open on its descriptor", open_stream, open_descriptor, true, false},
      {"closed", closed, closed_descriptor, false, false},
      {"closed, its descriptor reused", reused, reused_descriptor, false, false},
      {"open, asked with another open descriptor", open_stream, elsewhere, false, false},
  };
  for (const stream_case& c : cases) {
    errno = ENOENT;
    EXPECT_EQ(qelrt::still_open_stream(c.stream, c.descriptor),
              with_internals ? c.internals_answer : c.portable_answer)
        << c.what;
    EXPECT_EQ(errno, ENOENT) << c.what;
  }
  close(reused_descriptor);
  close(elsewhere);
  std::fclose(open_stream);
}

// A custom stream that writes to a descriptor and, closed, leaves it open.
ssize_t write_to_descriptor(void* cookie, const char* bytes, std::size_t count) {
  return write(*static_cast<int*>(cookie), bytes, count);
}
int leave_descriptor(void*) { return 0; }

TEST(STDIO_SUITE, ACustomStreamNamesItsDescriptorWhereItCan) {
  scratch_directory scratch;
  const std::string path = scratch.path("custom");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const cookie_io_functions_t functions{nullptr, write_to_descriptor, nullptr, leave_descriptor};
  std::FILE* stream = fopencookie(&fd, "w", functions);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(fileno(stream), -1);

  EXPECT_EQ(qelrt::set_custom_stream_descriptor(stream, fd), with_internals);
  EXPECT_EQ(fileno(stream), with_internals ? fd : -1);
  // Transfers and closing still go through the stream's functions alone:
  // stdio never closes the descriptor it names.
  ASSERT_GE(std::fputs("through the cookie", stream), 0);
  EXPECT_EQ(std::fclose(stream), 0);
  EXPECT_NE(fcntl(fd, F_GETFD), -1);
  close(fd);
  EXPECT_EQ(qelrt_test::file_contents(path), "through the cookie");
}

}  // namespace
