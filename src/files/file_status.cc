#include "files/file_status.h"

#include <cerrno>
#include <cstdio>

#include "frame/status.h"
#include "frame/util.h"
#include "unitio/unit_guard.h"

namespace {

// The serial number, size and block count are 64-bit in the large-file record.
template <typename Field>
std::int64_t copied(Field value) {
  static_assert(sizeof(Field) == 8);
  return static_cast<std::int64_t>(value);
}

// A 32-bit field of the record, widened; one the host keeps in 64 bits is
// copied as it is.
template <typename Field>
std::int64_t zero_extended(Field value) {
  static_assert(sizeof(Field) == 4 || sizeof(Field) == 8);
  if constexpr (sizeof(Field) == 8) return static_cast<std::int64_t>(value);
  else return static_cast<std::uint32_t>(value);
}

template <typename Field>
std::int64_t sign_extended(Field value) {
  static_assert(sizeof(Field) == 4 || sizeof(Field) == 8);
  if constexpr (sizeof(Field) == 8) return static_cast<std::int64_t>(value);
  else return static_cast<std::int32_t>(value);
}

void fill_status_array(const file_status_32& status, std::int32_t* statb) {
  statb[0] = static_cast<std::int32_t>(status.device);
  statb[1] = static_cast<std::int32_t>(status.serial);
  statb[2] = static_cast<std::int32_t>(status.mode);
  statb[3] = static_cast<std::int32_t>(status.links);
  statb[4] = static_cast<std::int32_t>(status.user);
  statb[5] = static_cast<std::int32_t>(status.group);
  statb[6] = static_cast<std::int32_t>(status.special_device);
  statb[7] = status.size;
  statb[8] = status.access_time;
  statb[9] = status.modify_time;
  statb[10] = status.change_time;
  statb[11] = status.block_size;
  statb[12] = status.blocks;
}

void fill_status_array(const struct stat64& status, std::int64_t* statb) {
  statb[0] = zero_extended(status.st_dev);
  statb[1] = copied(status.st_ino);
  statb[2] = zero_extended(status.st_mode);
  statb[3] = zero_extended(status.st_nlink);
  statb[4] = sign_extended(status.st_uid);
  statb[5] = sign_extended(status.st_gid);
  statb[6] = zero_extended(status.st_rdev);
  statb[7] = copied(status.st_size);
  statb[8] = sign_extended(status.st_atime);
  statb[9] = sign_extended(status.st_mtime);
  statb[10] = sign_extended(status.st_ctime);
  statb[11] = sign_extended(status.st_blksize);
  statb[12] = copied(status.st_blocks);
}

// The host's 64-bit calls take a pointer, the 32-bit interface a reference.
template <typename Subject, typename Record>
int call_host(int (*status_of)(Subject, Record&), Subject subject, Record& record) {
  return status_of(subject, record);
}

template <typename Subject, typename Record>
int call_host(int (*status_of)(Subject, Record*), Subject subject, Record& record) {
  return status_of(subject, &record);
}

template <typename Record, typename StatusOf, typename Element>
int by_name(const char* name, hidden_length name_len, StatusOf status_of, Element* statb) {
  if (const std::int32_t failure = initialise_runtime(); failure != 0)
    return errno_status(failure);
  path_buffer buffer;
  const converted_text path = stat_name(name, name_len, buffer);
  if (!path) return path.status;
  Record record;
  if (call_host(status_of, path.string, record) == -1) return errno;
  fill_status_array(record, statb);
  return 0;
}

template <typename Record, typename StatusOf, typename Element>
int by_unit(std::int32_t unit, StatusOf status_of, Element* statb) {
  const unit_guard held(unit);
  if (held.failed()) return held.failure_in_errno();
  const int descriptor = held.descriptor();
  if (descriptor < 0) return held.not_open_failure();
  Record record;
  // Nothing is flushed: the size is the file's as the host sees it.
  if (call_host(status_of, descriptor, record) == -1) return errno;
  fill_status_array(record, statb);
  return 0;
}

}  // namespace

int status_by_name(const char* name, hidden_length name_len,
                   int (*status_of)(const char*, file_status_32&), std::int32_t* statb) {
  return by_name<file_status_32>(name, name_len, status_of, statb);
}

int status_by_name(const char* name, hidden_length name_len,
                   int (*status_of)(const char*, struct stat64*), std::int64_t* statb) {
  return by_name<struct stat64>(name, name_len, status_of, statb);
}

int status_by_unit(std::int32_t unit, int (*status_of)(int, file_status_32&),
                   std::int32_t* statb) {
  return by_unit<file_status_32>(unit, status_of, statb);
}

int status_by_unit(std::int32_t unit, int (*status_of)(int, struct stat64*),
                   std::int64_t* statb) {
  return by_unit<struct stat64>(unit, status_of, statb);
}
