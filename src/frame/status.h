// Status conventions of the routines.
#pragma once

#include <cerrno>

// Run-time error numbers that the library produces itself.
inline constexpr int error_negative_unit = 1001;
inline constexpr int error_empty_name = 1021;
inline constexpr int error_not_writable = 1028;
inline constexpr int error_not_readable = 1029;
inline constexpr int error_no_unit = 1056;

// A failure the routine detects itself: the number goes into errno and is
// returned.
inline int errno_status(int number) {
  errno = number;
  return number;
}

// The status of a host call that returns -1 and sets errno on failure.
inline int host_status(int result) { return result == -1 ? errno : 0; }

// Keeps errno as it was when the scope began, unless the scope reports a
// failure through failure().
class errno_kept {
 public:
  errno_kept() : saved_(errno) {}
  ~errno_kept() {
    if (keeping_) errno = saved_;
  }
  errno_kept(const errno_kept&) = delete;
  errno_kept& operator=(const errno_kept&) = delete;

  // A failure the scope reports: errno is left at number, which is returned.
  int failure(int number) {
    keeping_ = false;
    return errno_status(number);
  }

 private:
  int saved_;
  bool keeping_ = true;
};
