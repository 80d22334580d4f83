// The file a descriptor is open on, told by its device and inode: what a
// unit of the program's runtime is connected to, so that the unit closed
// and opened again (on another descriptor, or the same number on another
// file) is told apart from the connection it had.
#pragma once

#include <sys/stat.h>

struct descriptor_file {
  int descriptor = -1;
  decltype(stat64::st_dev) device = 0;
  decltype(stat64::st_ino) inode = 0;

  friend bool operator==(const descriptor_file&, const descriptor_file&) = default;
};

// The file descriptor is open on; descriptor -1 where there is none to tell
// (a negative descriptor, or fstat64 refused it, errno then set).
inline descriptor_file file_of(int descriptor) {
  struct stat64 file {};
  if (descriptor < 0 || fstat64(descriptor, &file) != 0) return {};
  return {descriptor, file.st_dev, file.st_ino};
}
