#include <unistd.h>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

// 0 when the file exists and, for each of the letters r, w and x in mode
// (blanks ignored), grants that permission; else an error number.
extern "C" int __access_(const char* name, const char* mode, hidden_length name_len,
                         hidden_length mode_len) {
  path_buffer buffer;
  const converted_text path = strict_path(name, name_len, buffer);
  if (!path) return path.status;
  int mask = F_OK;
  bool letters_valid = true;
  for (hidden_length i = 0; i < mode_len && letters_valid; ++i) {
    switch (mode[i]) {
      case 'r':
        mask |= R_OK;
        break;
      case 'w':
        mask |= W_OK;
        break;
      case 'x':
        mask |= X_OK;
        break;
      case ' ':
        break;
      default:
        letters_valid = false;
    }
  }
  // One call: the host looks the name up before it tests any permission, so
  // a missing file is ENOENT whatever the mode, as a test of existence alone
  // would give. A bad letter is EINVAL only for a file that exists.
  if (!letters_valid) {
    if (access(path.string, F_OK) == -1) return errno;
    return errno_status(EINVAL);
  }
  return host_status(access(path.string, mask));
}
QEL_WEAK_ALIAS(__access_, access_);
