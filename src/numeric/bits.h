// Bit operations on Fortran integers. Words are handled as unsigned values
// of their own width, so no shift ever meets a sign bit or a count of the
// word's width or more.
#pragma once

#include <cstdint>
#include <type_traits>

// The bits of a default INTEGER.
using word_bits = std::uint32_t;

inline constexpr word_bits bits_of(std::int32_t word) { return static_cast<word_bits>(word); }
// Two's complement back to INTEGER (defined for every value since C++20).
inline constexpr std::int32_t integer_of(word_bits bits) { return static_cast<std::int32_t>(bits); }

// A bit number is valid when, read unsigned in its own width, it does not
// exceed the top bit: every negative number is out of range.
template <class Integer>
inline constexpr bool valid_bit(Integer n) {
  using unsigned_type = std::make_unsigned_t<Integer>;
  return static_cast<unsigned_type>(n) < sizeof(Integer) * 8;
}

// Bit n alone, for a valid n.
template <class Integer>
inline constexpr std::make_unsigned_t<Integer> single_bit(Integer n) {
  using unsigned_type = std::make_unsigned_t<Integer>;
  return static_cast<unsigned_type>(static_cast<unsigned_type>(1) << n);
}

// Fortran LOGICAL of the given width: 1 or 0.
template <class Logical, class Integer>
inline constexpr Logical bit_is_set(Integer word, Integer n) {
  if (!valid_bit(n)) return 0;
  return (static_cast<std::make_unsigned_t<Integer>>(word) & single_bit(n)) != 0;
}

// The word with bit n set or cleared; the word itself for an invalid n.
inline constexpr std::int32_t with_bit(std::int32_t word, std::int32_t n, bool set) {
  if (!valid_bit(n)) return word;
  const word_bits bits = bits_of(word);
  return integer_of(set ? bits | single_bit(n) : bits & ~single_bit(n));
}

// Only the low five bits of a count that no range test guards.
inline constexpr unsigned modulo_32(std::int32_t count) { return bits_of(count) & 31u; }

// Shifts that give 0 for a count of 32 or more instead of being undefined.
inline constexpr word_bits shifted_left(word_bits bits, std::uint32_t count) {
  return count < 32 ? bits << count : 0;
}
inline constexpr word_bits shifted_right(word_bits bits, std::uint32_t count) {
  return count < 32 ? bits >> count : 0;
}

// The low count bits set, for a count of 0 to 32.
inline constexpr word_bits low_bits(std::uint32_t count) {
  return count < 32 ? (word_bits{1} << count) - 1 : ~word_bits{0};
}
