// Status conventions of the routines.
#pragma once

#include <cerrno>

// A failure the routine detects itself: the number goes into errno and is
// returned.
inline int errno_status(int number) {
  errno = number;
  return number;
}

// The status of a host call that returns -1 and sets errno on failure.
inline int host_status(int result) { return result == -1 ? errno : 0; }
