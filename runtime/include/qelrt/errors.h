// The error numbers of the runtime and of the library above it, and the text
// of any error number. Host numbers (errno values) lie below 1000; the
// catalogue's own numbers start there: runtime errors from 1000 to 1999,
// program errors (a program's misuse that the runtime reports) from 2000 up.
// The catalogue's messages (__f90_mfmt) are numbered apart.
#pragma once

#include <cstdint>

namespace qelrt {

inline constexpr std::int32_t first_runtime_error = 1000;
inline constexpr std::int32_t last_runtime_error = 1999;
inline constexpr std::int32_t first_program_error = 2000;

// Runtime errors.
inline constexpr std::int32_t error_negative_unit = 1001;
inline constexpr std::int32_t error_empty_name = 1021;
inline constexpr std::int32_t error_not_writable = 1028;
inline constexpr std::int32_t error_not_readable = 1029;
inline constexpr std::int32_t error_no_unit = 1056;

// Program errors.
inline constexpr std::int32_t error_lock_not_initialised = 2021;
inline constexpr std::int32_t error_lock_wrong_state = 2022;

// The message given for a number without a text.
inline constexpr std::int32_t message_unknown_error = 13;

// The text of an error number, NUL-terminated and never null: the host's
// below 1000 (for a number it has no name for, its "Unknown error" text),
// the catalogue's from 1000 on; message_unknown_error's when the source
// gives none or an empty one. Safe in any thread; a text the host makes up
// for the number lasts until the thread's next call. errno is left as it
// was.
const char* error_text(std::int32_t number);

}  // namespace qelrt
