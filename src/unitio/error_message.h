// The message text of an error number: the host's for its own numbers, the
// runtime's catalogue for 1000 and above.
#pragma once

#include <cerrno>
#include <cstdint>

// Keeps errno as it was when the scope began.
class errno_kept {
 public:
  errno_kept() : saved_(errno) {}
  ~errno_kept() { errno = saved_; }
  errno_kept(const errno_kept&) = delete;
  errno_kept& operator=(const errno_kept&) = delete;

 private:
  int saved_;
};

// A NUL-terminated text, never null; the runtime's fallback message when the
// number has no text. errno is left as it was.
const char* error_message(std::int32_t number);
