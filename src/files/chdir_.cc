/*
 * Makes dirname the process's current directory; a name that strict_path refuses returns its
 * status before the host is called.
 */
#include <unistd.h>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

extern "C" int __chdir_(const char* dirname, hidden_length dirname_len) {
  path_buffer buffer;
  const converted_text path = strict_path(dirname, dirname_len, buffer);
  if (!path) return path.status;
  return host_status(chdir(path.string));
}
QEL_WEAK_ALIAS(__chdir_, chdir_);
