#include <cerrno>
#include <cstdint>
#include <cstring>

#include "frame/util.h"
#include "frame/version.h"
#include "process/command.h"
#include "process/flush_points.h"

inline constexpr std::size_t sh_buffer_size = 65536;

// Runs string, trailing blanks kept, with /bin/sh; the wait status or -1.
extern "C" std::int32_t __sh_(const char* string, hidden_length string_len) {
  if (string == nullptr || string_len <= 0) {
    errno = EINVAL;
    return -1;
  }
  const auto length = static_cast<std::size_t>(string_len);
  char buffer[sh_buffer_size];
  const char* command = string;
  if (length < sh_buffer_size) {
    const void* const end = std::memchr(string, '\0', length);
    const std::size_t copied =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - string) : length;
    std::memcpy(buffer, string, copied);
    buffer[copied] = '\0';
    command = buffer;
  } else if (std::memchr(string, '\0', length) == nullptr) {
    // Too long to copy, and no end of its own.
    errno = EINVAL;
    return -1;
  }
  // The command's output follows what the program wrote before it.
  flush_every_unit();
  return run_command("/bin/sh", "sh", command);
}
QEL_WEAK_ALIAS(__sh_, sh_);
