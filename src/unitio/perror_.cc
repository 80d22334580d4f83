#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"
#include "qelrt/errors.h"

namespace {

// How much of string goes before the message, which follows it with nothing
// between: the text up to a NUL, less its trailing blanks but one. So
// 'open failed: ' keeps its separating blank whether it comes as a constant
// or in a longer blank-padded variable, 'myprog' is written as it is, and an
// all-blank string writes nothing.
std::size_t prefix_length(const char* string, hidden_length string_len) {
  if (string_len <= 0) return 0;
  const std::size_t text = strnlen(string, static_cast<std::size_t>(string_len));
  const std::size_t trimmed = trimmed_length(string, static_cast<hidden_length>(text));
  if (trimmed == 0) return 0;
  return trimmed < text ? trimmed + 1 : trimmed;
}

// Straight to the descriptor, past any stdio buffering: every byte, through
// signals and short writes; a failed write loses the rest of its piece.
void write_to_standard_error(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace

// Writes string, the message text of errno and a newline to standard error.
extern "C" void __perror_(const char* string, hidden_length string_len) {
  // A failing write must not change the number being reported.
  const errno_kept kept;
  const char* message = qelrt::error_text(errno);
  write_to_standard_error(string, prefix_length(string, string_len));
  write_to_standard_error(message, std::strlen(message));
  write_to_standard_error("\n", 1);
}
QEL_WEAK_ALIAS(__perror_, perror_);
