#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "frame/version.h"
#include "process/flush_points.h"

// The child's process ID, 0 in the child, or minus an error number.
extern "C" std::int32_t __fork_() {
  // Without the fork handlers a child forked beside other threads could
  // find their locks taken for good; their registration wants a few bytes,
  // once.
  if (!watch_forks()) return -ENOMEM;
  // Buffered output is written once, by the parent, not again by the child.
  flush_every_unit();
  const pid_t child = fork();
  if (child == -1) return -errno;
  if (child == 0 && forked_from_threads()) discard_inherited_output();
  return child;
}
QEL_WEAK_ALIAS(__fork_, fork_);
