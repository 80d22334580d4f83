// The 32-bit file status and offset interfaces behind the routines' 32-bit
// forms (stat_, fseek_, ftell_ ...). Values come from the host's 64-bit
// calls; a value that does not fit its 32-bit form fails with EOVERFLOW, as a
// 32-bit host's own calls do for serial number, size, block count and
// position. Every failure returns -1 with errno set and changes nothing.
#pragma once

#include <cstdint>
#include <cstdio>

// A file's status in the widths of the 32-bit interface, field by field.
// Unsigned fields hold up to 32 bits, signed ones the range of INTEGER.
struct file_status_32 {
  std::uint32_t device;
  std::uint32_t serial;
  std::uint32_t mode;
  std::uint32_t links;
  std::uint32_t user;
  std::uint32_t group;
  std::uint32_t special_device;
  std::int32_t size;
  std::int32_t access_time;
  std::int32_t modify_time;
  std::int32_t change_time;
  std::int32_t block_size;
  std::int32_t blocks;
};

int stat_32(const char* path, file_status_32& status);
int lstat_32(const char* path, file_status_32& status);
int fstat_32(int fd, file_status_32& status);

// Seeks that would leave the position beyond 2147483647 fail with EOVERFLOW
// and leave the position where it was.
int fseek_32(std::FILE* stream, std::int32_t offset, int whence);
std::int32_t ftell_32(std::FILE* stream);
std::int32_t lseek_32(int fd, std::int32_t offset, int whence);
