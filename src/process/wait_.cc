#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

#include "frame/version.h"

// The process ID of a child that ended, its wait status in status; or minus
// an error number, status untouched.
extern "C" std::int32_t __wait_(std::int32_t* status) {
  int wait_status = 0;
  const pid_t child = wait(&wait_status);
  if (child < 0) return -errno;
  *status = wait_status;
  return child;
}
QEL_WEAK_ALIAS(__wait_, wait_);
