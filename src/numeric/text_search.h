// Searching and comparing blank-padded bytes in place.
#pragma once

#include <cstddef>
#include <cstdint>

// last_occurrence where the search needs memrchr or memcmp.
std::ptrdiff_t last_occurrence_by_calls(const char* text, std::size_t text_length,
                                        const char* pattern, std::size_t pattern_length);

// The 0-based start of the last occurrence of the pattern's pattern_length
// bytes in text, or -1. An empty pattern occurs at text_length. Inline, so
// that the searches that need no call cost none beyond the routine's own.
inline std::ptrdiff_t last_occurrence(const char* text, std::size_t text_length,
                                      const char* pattern, std::size_t pattern_length) {
  if (pattern_length > text_length) return -1;
  if (pattern_length == 0) return static_cast<std::ptrdiff_t>(text_length);
  // One byte in a short text: a loop costs less than a call of memrchr.
  if (pattern_length == 1 && text_length < 16) {
    for (std::size_t start = text_length; start-- > 0;)
      if (text[start] == pattern[0]) return static_cast<std::ptrdiff_t>(start);
    return -1;
  }
  return last_occurrence_by_calls(text, text_length, pattern, pattern_length);
}

// Compares two areas as if the shorter were padded with blanks: the first
// deciding byte of a minus that of b, as unsigned bytes; 0 when equal.
std::int32_t blank_padded_compare(const unsigned char* a, std::size_t a_length,
                                  const unsigned char* b, std::size_t b_length);
