/*
 * Searches backwards for a pattern and compares areas of unequal length, both directly in the
 * caller's bytes. The search tests a candidate's first byte before the rest; the comparison looks
 * at the common part first and at the longer area's tail only when that part is equal.
 */
#include "numeric/text_search.h"

#include <algorithm>
#include <cstring>

std::ptrdiff_t last_occurrence_by_calls(const char* text, std::size_t text_length,
                                        const char* pattern, std::size_t pattern_length) {
  // Needs 1 <= pattern_length <= text_length, which last_occurrence ensures; a longer pattern
  // would wrap this unsigned count. Text of 20 and pattern of 3 give 18 starts, 0 to 17.
  std::size_t starts = text_length - pattern_length + 1;
  const auto rest_matches = [&](std::size_t start) {
    return pattern_length == 1 ||
           std::memcmp(text + start + 1, pattern + 1, pattern_length - 1) == 0;
  };
  // Below this many starts a byte loop costs less than the calls of memrchr.
  if (starts < 16) {
    while (starts > 0) {
      --starts;
      if (text[starts] == pattern[0] && rest_matches(starts))
        return static_cast<std::ptrdiff_t>(starts);
    }
    return -1;
  }
  // Only starts whose first byte matches are compared in full; memrchr finds
  // them without touching each start.
  while (starts > 0) {
    const void* found = memrchr(text, static_cast<unsigned char>(pattern[0]), starts);
    if (found == nullptr) return -1;
    const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    if (rest_matches(start)) return static_cast<std::ptrdiff_t>(start);
    // The failed start drops out of the next search, so the loop must end.
    starts = start;
  }
  return -1;
}

std::int32_t blank_padded_compare(const unsigned char* a, std::size_t a_length,
                                  const unsigned char* b, std::size_t b_length) {
  const std::size_t common = std::min(a_length, b_length);
  const auto [at_a, at_b] = std::mismatch(a, a + common, b);
  if (at_a != a + common) return *at_a - *at_b;
  const auto not_blank = [](unsigned char byte) { return byte != ' '; };
  // The missing bytes count as blanks (32): "AB" against "A" gives 66 - 32 = 34, and swapped areas
  // give -34.
  if (a_length > common) {
    const unsigned char* at = std::find_if(a + common, a + a_length, not_blank);
    return at == a + a_length ? 0 : *at - ' ';
  }
  const unsigned char* at = std::find_if(b + common, b + b_length, not_blank);
  return at == b + b_length ? 0 : ' ' - *at;
}
