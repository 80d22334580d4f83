#include <unistd.h>

#include "files/path_calls.h"
#include "frame/version.h"

// An all-blank name reaches the host as the empty string (and fails there).
extern "C" int __unlink_(const char* name, hidden_length name_len) {
  return call_on_path(home_path, name, name_len, unlink);
}
QEL_WEAK_ALIAS(__unlink_, unlink_);
