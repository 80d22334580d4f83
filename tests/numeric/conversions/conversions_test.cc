/*
 * Checks the library's integer conversions, its address function and its numeric range constants.
 * Arguments go by address, as Fortran passes them, and expected values are exact, down to the bit
 * patterns of the floating-point limits.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "libqel.h"

namespace {

// decltype and sizeof do not evaluate their operand, so the null pointers are never used.
static_assert(std::is_same_v<decltype(short_(nullptr)), std::int16_t>);
static_assert(sizeof(loc_(nullptr)) == sizeof(void*), "addresses stay whole");

// Values outside the range wrap modulo 65536: 70000 - 65536 = 4464, and 32768 becomes -32768.
TEST(ShortConversion, KeepsTheLowSixteenBitsAsSigned) {
  const struct {
    std::int32_t value;
    std::int16_t expected;
  } cases[] = {
      {0, 0},
      {32767, 32767},
      {32768, -32768},
      {70000, 4464},
      {-1, -1},
      {65535, -1},
      {-32768, -32768},
      {-32769, 32767},
      {0x12345678, 0x5678},
      {std::numeric_limits<std::int32_t>::min(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(short_(&c.value), c.expected) << c.value;
}

TEST(LongConversion, SignExtends) {
  const std::int16_t cases[] = {0, 1, -1, 32767, -32768};
  for (const std::int16_t value : cases)
    EXPECT_EQ(long_(&value), static_cast<std::int32_t>(value)) << value;
}

TEST(AddressOfVariable, IsTheReferenceItself) {
  std::int32_t integers[2] = {};
  EXPECT_EQ(loc_(&integers[0]), reinterpret_cast<std::intptr_t>(&integers[0]));
  // The results are integers, so their difference counts bytes, not elements.
  EXPECT_EQ(loc_(&integers[1]) - loc_(&integers[0]), 4);
  const char text[3] = "ab";
  EXPECT_EQ(loc_(&text[1]) - loc_(&text[0]), 1);
  // Never read: an address that is not a variable comes back unchanged.
  EXPECT_EQ(loc_(nullptr), 0);
}

TEST(RangeConstants, AreTheFormatsExactLimits) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(flmax_()), 0x7F7FFFFFu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(flmin_()), 0x00800000u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(dflmax_()), 0x7FEFFFFFFFFFFFFFu);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(dflmin_()), 0x0010000000000000u);
  EXPECT_EQ(inmax_(), 2147483647);
  // Deriving the limits again from powers of two guards against a mistyped bit pattern above.
  EXPECT_EQ(flmin_(), std::ldexp(1.0f, -126));
  EXPECT_EQ(dflmin_(), std::ldexp(1.0, -1022));
  EXPECT_EQ(flmax_(), std::ldexp(2.0f - std::ldexp(1.0f, -23), 127));
  EXPECT_EQ(dflmax_(), std::ldexp(2.0 - std::ldexp(1.0, -52), 1023));
}

}  // namespace
