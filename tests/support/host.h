// What a test expects of the host it runs on, found out independently of the
// library's own width rules.
#pragma once

#include <bit>

// A 32-bit host: an address fits a Fortran INTEGER.
inline constexpr bool pointers_are_32_bits = sizeof(void*) == 4;
inline constexpr bool big_endian = std::endian::native == std::endian::big;
