// Searching and comparing blank-padded bytes in place.
#pragma once

#include <cstddef>
#include <cstdint>

// The 0-based start of the last occurrence of the pattern's pattern_length
// bytes in text, or -1. An empty pattern occurs at text_length.
std::ptrdiff_t last_occurrence(const char* text, std::size_t text_length,
                               const char* pattern, std::size_t pattern_length);

// Compares two areas as if the shorter were padded with blanks: the first
// deciding byte of a minus that of b, as unsigned bytes; 0 when equal.
std::int32_t blank_padded_compare(const unsigned char* a, std::size_t a_length,
                                  const unsigned char* b, std::size_t b_length);
