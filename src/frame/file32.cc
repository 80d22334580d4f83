/*
 * Gets 32-bit file status and positions from the host's 64-bit calls and refuses what does not
 * fit. The three status functions pass a lambda to status_32, which has it fill a stat64 record
 * and hands that to narrow_status for checking field by field. The seek functions move first and
 * check the resulting position afterwards, so they note the old position beforehand to return to
 * it.
 */
#include "frame/file32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace {

// Stores value into field when the field's type can hold it.
template <typename Narrow, typename Wide>
bool narrow_into(Narrow& field, Wide value) {
  // The check is by value across signedness: a size of 2147483648 is refused for std::int32_t,
  // while a serial number of 4294967295 fits std::uint32_t.
  if (!std::in_range<Narrow>(value)) return false;
  field = static_cast<Narrow>(value);
  return true;
}

int overflow() {
  errno = EOVERFLOW;
  return -1;
}

int narrow_status(const struct stat64& wide, file_status_32& status) {
  // Filled apart from status, so that a later field that does not fit leaves the caller's record
  // untouched.
  file_status_32 narrow{};
  const bool all_fit =
      narrow_into(narrow.device, wide.st_dev) && narrow_into(narrow.serial, wide.st_ino) &&
      narrow_into(narrow.mode, wide.st_mode) && narrow_into(narrow.links, wide.st_nlink) &&
      narrow_into(narrow.user, wide.st_uid) && narrow_into(narrow.group, wide.st_gid) &&
      narrow_into(narrow.special_device, wide.st_rdev) && narrow_into(narrow.size, wide.st_size) &&
      narrow_into(narrow.access_time, wide.st_atime) &&
      narrow_into(narrow.modify_time, wide.st_mtime) &&
      narrow_into(narrow.change_time, wide.st_ctime) &&
      narrow_into(narrow.block_size, wide.st_blksize) && narrow_into(narrow.blocks, wide.st_blocks);
  if (!all_fit) return overflow();
  status = narrow;
  return 0;
}

template <typename Call>
int status_32(Call call, file_status_32& status) {
  struct stat64 wide {};
  if (call(wide) == -1) return -1;
  return narrow_status(wide, status);
}

constexpr off64_t largest_position = std::numeric_limits<std::int32_t>::max();

}  // namespace

int stat_32(const char* path, file_status_32& status) {
  return status_32([path](struct stat64& wide) { return stat64(path, &wide); }, status);
}

int lstat_32(const char* path, file_status_32& status) {
  return status_32([path](struct stat64& wide) { return lstat64(path, &wide); }, status);
}

int fstat_32(int fd, file_status_32& status) {
  return status_32([fd](struct stat64& wide) { return fstat64(fd, &wide); }, status);
}

int fseek_32(std::FILE* stream, std::int32_t offset, int whence) {
  const off64_t before = ftello64(stream);
  if (fseeko64(stream, offset, whence) != 0) return -1;
  if (ftello64(stream) <= largest_position) return 0;
  // From position 2147483647, an offset of 1 with SEEK_CUR reaches 2147483648 and is undone here.
  fseeko64(stream, before, SEEK_SET);
  return overflow();
}

std::int32_t ftell_32(std::FILE* stream) {
  const off64_t position = ftello64(stream);
  if (position == -1) return -1;
  if (position > largest_position) return overflow();
  return static_cast<std::int32_t>(position);
}

std::int32_t lseek_32(int fd, std::int32_t offset, int whence) {
  const off64_t before = lseek64(fd, 0, SEEK_CUR);
  const off64_t position = lseek64(fd, offset, whence);
  if (position == -1) return -1;
  if (position <= largest_position) return static_cast<std::int32_t>(position);
  lseek64(fd, before, SEEK_SET);
  // Comes after the seek back, which could otherwise overwrite errno.
  return overflow();
}
