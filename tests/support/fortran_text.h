// Fortran text as a compiler passes it: blank-padded bytes and a length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// text padded with blanks to length bytes (cut when longer).
inline std::string padded(std::string_view text, std::size_t length) {
  std::string variable(text.substr(0, length));
  variable.resize(length, ' ');
  return variable;
}

// A hidden length that reads as -1 in the routine's 32 bits.
inline constexpr std::size_t negative_length = static_cast<std::size_t>(-1);
