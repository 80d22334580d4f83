// unitio/flang/flang_runtime.h called from a flang program, beside a look at the
// files and descriptors it should have written.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "unitio/flang/flang_runtime.h"

extern "C" bool qel_test_flang_program() { return flang_program(); }

extern "C" bool qel_test_flush_flang_unit(std::int32_t unit) { return flush_flang_unit(unit); }

// flang_unit_connection of unit as bits: 1 open, 2 readable, 4 writable,
// 8 formatted records; 16 when errno, set to EDOM before, changed.
extern "C" std::int32_t qel_test_flang_connection(std::int32_t unit) {
  errno = EDOM;
  const flang_connection found = flang_unit_connection(unit);
  return (found.open ? 1 : 0) | (found.readable ? 2 : 0) | (found.writable ? 4 : 0) |
         (found.formatted_records ? 8 : 0) | (errno != EDOM ? 16 : 0);
}

// errno after flushing every unit, set to EDOM before.
extern "C" std::int32_t qel_test_flush_flang_units() {
  errno = EDOM;
  flush_flang_units();
  return errno;
}

// The size of the file behind a descriptor, or -1.
extern "C" std::int64_t qel_test_descriptor_size(std::int32_t descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 ? status.st_size : -1;
}

// The size of the file at path (ended by a NUL), or -1.
extern "C" std::int64_t qel_test_file_size(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 ? status.st_size : -1;
}
