#include <sys/wait.h>
#include <unistd.h>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

// Runs /bin/chmod with mode and name; its wait status (0 on success), or an
// error number.
extern "C" int __chmod_(const char* name, const char* mode, hidden_length name_len,
                        hidden_length mode_len) {
  // Both lengths are refused before either text is converted.
  if (length_does_not_fit(name_len, path_buffer_size) ||
      length_does_not_fit(mode_len, mode_buffer_size))
    return errno_status(ENAMETOOLONG);
  path_buffer name_buffer;
  const converted_text path = strict_path(name, name_len, name_buffer);
  if (!path) return path.status;
  char mode_buffer[mode_buffer_size];
  const converted_text mode_text = strict_path(mode, mode_len, mode_buffer);
  if (!mode_text) return mode_text.status;

  char* const argv[] = {const_cast<char*>("chmod"), const_cast<char*>(mode_text.string),
                        const_cast<char*>(path.string), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    execv("/bin/chmod", argv);
    _exit(127);
  }
  if (child == -1) return errno;
  // Wait for this child only: another child of the program must keep its
  // status for the program's own wait.
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return errno;
  }
  return status;
}
QEL_WEAK_ALIAS(__chmod_, chmod_);
