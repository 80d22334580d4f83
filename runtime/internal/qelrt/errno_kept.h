// Keeping the caller's errno, for both libraries: an operation that
// succeeds leaves errno as its caller had it, whatever the calls it made
// left there.
#pragma once

#include <cerrno>

namespace qelrt {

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
    errno = number;
    return number;
  }

 private:
  int saved_;
  bool keeping_ = true;
};

// The status of operation (0, -1 at end of file, or an error number), with
// the caller's errno back unless it failed.
template <typename Operation>
int keeping_errno(Operation operation) {
  const int caller_errno = errno;
  const int status = operation();
  if (status <= 0) errno = caller_errno;
  return status;
}

}  // namespace qelrt
