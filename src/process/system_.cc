#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/util.h"
#include "frame/version.h"
#include "process/command.h"
#include "process/flush_points.h"

// Runs string, less its trailing blanks, with $SHELL (or /bin/sh); the wait
// status, -1, or -1021 for an empty command.
extern "C" std::int32_t __system_(const char* string, hidden_length string_len) {
  // Flushed first, so that the command sees the units' output.
  flush_every_unit();
  const command_string command = command_text(string, string_len);
  if (!command) return command.status;
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr) shell = "/bin/sh";
  const char* const slash = std::strrchr(shell, '/');
  return run_command(shell, slash != nullptr ? slash + 1 : shell, command.string);
}
QEL_WEAK_ALIAS(__system_, system_);
