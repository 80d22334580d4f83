#include "frame/version.h"
#include "frame/width.h"
#include "numeric/text_search.h"

// The start position of the last occurrence of substring in string, or 0; an
// empty substring gives the string's length + 1.
extern "C" std::int32_t __rindex_(const char* string, const char* substring,
                                  hidden_length string_len, hidden_length substring_len) {
  // A negative substring length reads as an empty substring; a negative
  // string length then holds no occurrence.
  if (substring_len < 0) substring_len = 0;
  if (string_len < substring_len) return 0;
  const std::ptrdiff_t start = last_occurrence(string, static_cast<std::size_t>(string_len),
                                               substring, static_cast<std::size_t>(substring_len));
  return static_cast<std::int32_t>(start + 1);
}
QEL_WEAK_ALIAS(__rindex_, rindex_);
