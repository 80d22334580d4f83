// Fortran text to NUL-terminated strings and back.
//
// Fortran text is the bytes of a CHARACTER argument, exactly as many as its
// hidden length, blank-padded and not NUL-terminated; a NUL inside it ends
// it early. None of the conversions changes the caller's text.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>

#include "frame/width.h"

// A path handed to the host is built in this many bytes, its NUL included.
inline constexpr std::size_t path_buffer_size = 1024;
// The mode text of chmod_.
inline constexpr std::size_t mode_buffer_size = 32;

using path_buffer = char[path_buffer_size];

// The outcome of a conversion: the NUL-terminated string (the caller's own
// bytes or a copy in the buffer given), or, when that is null, the status
// that the routine returns at once.
struct converted_text {
  const char* string = nullptr;
  int status = 0;

  explicit operator bool() const { return string != nullptr; }
};

// A heap block from the host's malloc, given back with free.
struct host_free {
  void operator()(char* block) const { std::free(block); }
};
using heap_text = std::unique_ptr<char[], host_free>;

// The conversion of system_, which copies into a block of its own.
struct command_string {
  heap_text block;
  const char* string = nullptr;
  int status = 0;

  explicit operator bool() const { return string != nullptr; }
};

// Whether a hidden length cannot be held, text and NUL, in a buffer of
// buffer_size bytes (a negative length never can).
inline bool length_does_not_fit(hidden_length length, std::size_t buffer_size) {
  return length < 0 || static_cast<std::size_t>(length) >= buffer_size;
}

// The length of text less its trailing blanks (0 for a length of 0 or less).
std::size_t trimmed_length(const char* text, hidden_length length);

// Fills a CHARACTER variable with blanks.
void blank_fill(char* variable, hidden_length length);

// Refuses a hidden length that does not fit the buffer (ENAMETOOLONG) and an
// empty, all-blank or NUL-led text (EINVAL), storing the number in errno.
converted_text strict_path(const char* text, hidden_length length, std::span<char> buffer);

// No length check before trimming; an empty or all-blank text gives the empty
// string; a NUL anywhere ends the text in place, blanks kept; a trimmed text
// of 1024 bytes or more is refused with ENAMETOOLONG.
converted_text stat_name(const char* text, hidden_length length,
                         std::span<char, path_buffer_size> buffer);

// No length check before trimming; an empty, all-blank or NUL-led text gives
// 1021 with errno untouched; a trimmed text too long for the buffer is
// refused with ENAMETOOLONG rather than cut.
converted_text lenient_path(const char* text, hidden_length length,
                            std::span<char, path_buffer_size> buffer);

// No length limit; an empty, all-blank or NUL-led text gives -1021 with
// errno set to 1021, a copy that cannot be had -1 with errno ENOMEM.
command_string command_text(const char* text, hidden_length length);

// Refuses a hidden length of 1024 or more with ENAMETOOLONG, then converts
// with __f90_g_char; a home expansion that does not fit the buffer is refused
// with ENAMETOOLONG too. The result may be the empty string.
converted_text home_path(const char* text, hidden_length length,
                         std::span<char, path_buffer_size> buffer);

extern "C" {
// Copies text less its trailing blanks into dst (which holds at least
// path_buffer_size bytes and length + 1) and ends it with NUL; a NUL inside
// the text ends the string there. A leading tilde is replaced by $HOME when
// HOME is set. Returns dst, or null when the expanded name does not fit
// path_buffer_size bytes (dst then holds the unexpanded name).
char* __f90_g_char(const char* src, hidden_length length, char* dst);

// Copies a NUL-terminated string into a CHARACTER variable of length bytes,
// cut at the variable's end, the rest blank-filled.
void __f90_b_char(const char* src, char* dst, hidden_length length);
}
