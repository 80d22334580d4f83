#include "files/file_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frame/status.h"
#include "frame/util.h"
#include "unitio/program_units.h"
#include "unitio/unit_guard.h"

namespace {

// The serial number, size and block count are 64-bit in the large-file record.
template <typename Field>
std::int64_t copied(Field value) {
  // A field of another width stops the build here instead of being widened or cut silently.
  static_assert(sizeof(Field) == 8);
  return static_cast<std::int64_t>(value);
}

// A 32-bit field of the record, widened as a Narrow (zero- or
// sign-extended); one the host keeps in 64 bits is copied as it is.
template <typename Narrow, typename Field>
std::int64_t widened(Field value) {
  static_assert(sizeof(Field) == 4 || sizeof(Field) == 8);
  if constexpr (sizeof(Field) == 8)
    return static_cast<std::int64_t>(value);
  else
    return static_cast<Narrow>(value);
}

template <typename Field>
std::int64_t zero_extended(Field value) {
  return widened<std::uint32_t>(value);
}

template <typename Field>
std::int64_t sign_extended(Field value) {
  return widened<std::int32_t>(value);
}

// The thirteen elements in their order, each converted to the array's type.
template <typename Element, typename... Fields>
void fill_in_order(Element* statb, Fields... fields) {
  static_assert(sizeof...(Fields) == 13);
  int position = 0;
  ((statb[position++] = static_cast<Element>(fields)), ...);
}

void fill_status_array(const file_status_32& status, std::int32_t* statb) {
  fill_in_order(statb, status.device, status.serial, status.mode, status.links, status.user,
                status.group, status.special_device, status.size, status.access_time,
                status.modify_time, status.change_time, status.block_size, status.blocks);
}

void fill_status_array(const struct stat64& status, std::int64_t* statb) {
  fill_in_order(statb, zero_extended(status.st_dev), copied(status.st_ino),
                zero_extended(status.st_mode), zero_extended(status.st_nlink),
                sign_extended(status.st_uid), sign_extended(status.st_gid),
                zero_extended(status.st_rdev), copied(status.st_size),
                sign_extended(status.st_atime), sign_extended(status.st_mtime),
                sign_extended(status.st_ctime), sign_extended(status.st_blksize),
                copied(status.st_blocks));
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
  if (const std::int32_t failure = initialise_runtime(); failure != 0) return errno_status(failure);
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
  int descriptor = held.descriptor();
  // A runtime that tells no descriptor names the file instead: a descriptor
  // of that path alone serves for its status (a file removed since gives
  // the host's ENOENT).
  int by_path = -1;
  if (descriptor < 0 && !held.failed()) {
    char name[path_buffer_size];
    if (program_unit_file_name(unit, name, sizeof name)) {
      descriptor = by_path = open(name, O_PATH | O_CLOEXEC);
      if (by_path < 0) return errno;
    }
  }
  if (descriptor < 0) return held.not_open_failure();
  Record record;
  // Nothing is flushed: the size is the file's as the host sees it.
  const int called = call_host(status_of, descriptor, record);
  if (by_path >= 0) {
    const errno_kept kept;
    close(by_path);
  }
  if (called == -1) return errno;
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

int status_by_unit(std::int32_t unit, int (*status_of)(int, file_status_32&), std::int32_t* statb) {
  return by_unit<file_status_32>(unit, status_of, statb);
}

int status_by_unit(std::int32_t unit, int (*status_of)(int, struct stat64*), std::int64_t* statb) {
  return by_unit<struct stat64>(unit, status_of, statb);
}
