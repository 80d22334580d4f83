#include <unistd.h>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

// An all-blank name reaches the host as the empty string (and fails there).
extern "C" int __unlink_(const char* name, hidden_length name_len) {
  path_buffer buffer;
  const converted_text path = home_path(name, name_len, buffer);
  if (!path) return path.status;
  return host_status(unlink(path.string));
}
QEL_WEAK_ALIAS(__unlink_, unlink_);
