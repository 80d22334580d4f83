// The 32-bit file status and offset interfaces, on small files and on a
// sparse file beyond 2 GiB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "frame/file32.h"
#include "frame/width.h"
#include "host.h"
#include "scratch_directory.h"

namespace {

// This is 3221225472, above the signed 32-bit limit of 2147483647. The operand is widened before
// the shift because 3 << 30 does not fit a 32-bit int.
constexpr std::int64_t beyond_2_gib = std::int64_t{3} << 30;
constexpr std::int32_t largest_integer = 2147483647;

// Fills the record with a recognizable byte, so that unchanged() can tell whether a failed call
// stored anything in it.
file_status_32 marked_status() {
  file_status_32 status;
  std::memset(&status, 0x5a, sizeof status);
  return status;
}

bool unchanged(const file_status_32& status) {
  const file_status_32 mark = marked_status();
  return std::memcmp(&status, &mark, sizeof status) == 0;
}

TEST(AddressInteger, IsAsWideAsAPointer) {
  EXPECT_EQ(sizeof(address_integer), sizeof(void*));
  EXPECT_EQ(addresses_fit_integer, pointers_are_32_bits);
}

TEST(FileStatus32, CarriesTheFieldsOfAFileThatFits) {
  scratch_directory scratch;
  const std::string path = scratch.file("small", "hello");
  // The mode is set explicitly because the permissions of a new file depend on the umask, and the
  // test compares them exactly.
  chmod(path.c_str(), 0640);
  struct stat64 wide {};
  ASSERT_EQ(stat64(path.c_str(), &wide), 0);

  file_status_32 status = marked_status();
  ASSERT_EQ(stat_32(path.c_str(), status), 0);
  EXPECT_EQ(status.mode, S_IFREG | 0640u);
  EXPECT_EQ(status.size, 5);
  EXPECT_EQ(status.links, 1u);
  EXPECT_EQ(status.serial, wide.st_ino);
  EXPECT_EQ(status.device, wide.st_dev);
  EXPECT_EQ(status.user, wide.st_uid);
  EXPECT_EQ(status.group, wide.st_gid);
  EXPECT_EQ(status.modify_time, wide.st_mtime);
  EXPECT_EQ(status.block_size, wide.st_blksize);
  EXPECT_EQ(status.blocks, wide.st_blocks);

  const int fd = open(path.c_str(), O_RDONLY);
  file_status_32 by_descriptor{};
  ASSERT_EQ(fstat_32(fd, by_descriptor), 0);
  close(fd);
  // One record started zeroed and the other filled with 0x5a, so equal bytes throughout also show
  // that both calls set the whole record.
  EXPECT_EQ(std::memcmp(&by_descriptor, &status, sizeof status), 0);
}

TEST(FileStatus32, LstatDescribesTheLinkItself) {
  scratch_directory scratch;
  const std::string target = scratch.file("target", "x");
  const std::string link = scratch / "link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  file_status_32 status{};
  ASSERT_EQ(lstat_32(link.c_str(), status), 0);
  EXPECT_TRUE(S_ISLNK(status.mode));
  ASSERT_EQ(stat_32(link.c_str(), status), 0);
  EXPECT_TRUE(S_ISREG(status.mode));
}

TEST(FileStatus32, FailsAsTheHostDoes) {
  file_status_32 status = marked_status();
  errno = 0;
  EXPECT_EQ(stat_32("/nonexistent/file", status), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(fstat_32(-1, status), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(unchanged(status));
}

// Extending the file with truncate64 gives it a size of 3 GiB without writing any data.
class LargeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = scratch_.file("large");
    ASSERT_EQ(truncate64(path_.c_str(), beyond_2_gib), 0);
  }
  const std::string& path() const { return path_; }

 private:
  scratch_directory scratch_;
  std::string path_;
};

TEST_F(LargeFile, StatusOverflowsAndLeavesTheResultAlone) {
  file_status_32 status = marked_status();
  errno = 0;
  EXPECT_EQ(stat_32(path().c_str(), status), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_TRUE(unchanged(status));

  const int fd = open(path().c_str(), O_RDONLY);
  EXPECT_EQ(fstat_32(fd, status), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  close(fd);

  // The largest size an INTEGER holds still fits.
  ASSERT_EQ(truncate64(path().c_str(), largest_integer), 0);
  EXPECT_EQ(stat_32(path().c_str(), status), 0);
  EXPECT_EQ(status.size, largest_integer);
}

TEST_F(LargeFile, DescriptorSeekBeyondTheLimitOverflowsWithoutMoving) {
  const int fd = open(path().c_str(), O_RDONLY);
  // A starting position other than 0 makes a move by the failing seek visible, whichever way it
  // went.
  ASSERT_EQ(lseek_32(fd, 100, SEEK_SET), 100);
  errno = 0;
  EXPECT_EQ(lseek_32(fd, 0, SEEK_END), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  // The position is read through the host's 64-bit call, so the check does not depend on the
  // function under test.
  EXPECT_EQ(lseek64(fd, 0, SEEK_CUR), 100);

  EXPECT_EQ(lseek_32(fd, largest_integer, SEEK_SET), largest_integer);
  // The target would be 2147483648, one more than a 32-bit result can hold, and the offset must
  // stay at the limit.
  EXPECT_EQ(lseek_32(fd, 1, SEEK_CUR), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_EQ(lseek64(fd, 0, SEEK_CUR), largest_integer);

  // A negative target is an invalid argument, not an overflow, so the two errors stay distinct.
  EXPECT_EQ(lseek_32(fd, -1, SEEK_SET), -1);
  EXPECT_EQ(errno, EINVAL);
  close(fd);
}

TEST_F(LargeFile, StreamSeekAndTellOverflowBeyondTheLimit) {
  std::FILE* stream = std::fopen(path().c_str(), "r");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(fseek_32(stream, 10, SEEK_SET), 0);
  EXPECT_EQ(ftell_32(stream), 10);
  errno = 0;
  // The target is 3221225472 - 10 = 3221225462. The stream must still stand at 10 afterwards.
  EXPECT_EQ(fseek_32(stream, -10, SEEK_END), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_EQ(ftell_32(stream), 10);

  // The host call can place the stream at 2147483648, the first offset that ftell_32 cannot
  // report.
  ASSERT_EQ(fseeko64(stream, std::int64_t{1} << 31, SEEK_SET), 0);
  errno = 0;
  EXPECT_EQ(ftell_32(stream), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  std::fclose(stream);
}

TEST(Offsets32, PipesRefuseToSeek) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  errno = 0;
  EXPECT_EQ(lseek_32(ends[0], 0, SEEK_CUR), -1);
  EXPECT_EQ(errno, ESPIPE);
  // From here the stream owns the read end and fclose closes it, so only the write end is closed
  // separately.
  std::FILE* stream = fdopen(ends[0], "r");
  EXPECT_EQ(fseek_32(stream, 0, SEEK_SET), -1);
  EXPECT_EQ(errno, ESPIPE);
  EXPECT_EQ(ftell_32(stream), -1);
  EXPECT_EQ(errno, ESPIPE);
  std::fclose(stream);
  close(ends[1]);
}

}  // namespace
