// The bit routines against a model written bit by bit with std::bitset and
// exact 64-bit arithmetic, over edge words and every count from -70 to 70.
#include <bitset>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "libqel.h"

namespace {

using bits32 = std::bitset<32>;
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// Bit 0 is the least significant bit, as in the routines' own numbering. word_of is the inverse.
bits32 bits(std::int32_t word) { return bits32(static_cast<std::uint32_t>(word)); }
std::int32_t word_of(const bits32& b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b.to_ulong()));
}
// The % operator keeps the sign of its left operand, so 32 is added before the second reduction:
// -1 gives -1, then 31, and stays 31; 36 gives 4.
std::int64_t modulo_32(std::int64_t n) { return ((n % 32) + 32) % 32; }
// Takes 64 bits so that negating int_min gives 2147483648 instead of overflowing.
std::int64_t magnitude(std::int64_t n) { return n < 0 ? -n : n; }

const std::vector<std::int32_t> words = {0,
                                         1,
                                         -1,
                                         int_min,
                                         int_max,
                                         0x12345678,
                                         static_cast<std::int32_t>(0x80000001),
                                         static_cast<std::int32_t>(0xF0F0F0F0),
                                         0x55555555,
                                         static_cast<std::int32_t>(0xAAAAAAAA),
                                         0x0000FFFF};

// Every count from -70 to 70 and the extremes of INTEGER.
std::vector<std::int32_t> counts() {
  // The value 1 << 16 has sixteen low zero bits, so a routine that cut its count to 16 bits would
  // treat it as 0 and differ from the model.
  std::vector<std::int32_t> all = {int_min, int_min + 1, int_max - 1, int_max, 1 << 16};
  for (std::int32_t n = -70; n <= 70; ++n) all.push_back(n);
  return all;
}
// Lengths and sizes paired with a sweep of the other argument.
const std::vector<std::int32_t> some_counts = {int_min, -70, -33, -32, -31, -1, 0,  1,
                                               2,       15,  30,  31,  32,  33, 70, int_max};

// The model.
bool in_word(std::int64_t n, int width) { return n >= 0 && n < width; }

// The range test must come first: indexing a bitset outside its width is undefined, and && skips
// it for such n.
bool model_test(std::int32_t word, std::int32_t n) { return in_word(n, 32) && bits(word)[n]; }

// An n outside 0 to 31 returns the word unchanged. This is the rule for clearing and setting,
// except for ibset_, whose test reduces n beforehand.
std::int32_t model_with_bit(std::int32_t word, std::int32_t n, bool value) {
  bits32 b = bits(word);
  if (in_word(n, 32)) b[n] = value;
  return word_of(b);
}

// A len above 31 returns the whole word whatever pos is, while a negative len is reduced modulo
// 32, so -1 means 31 bits. For word 0x12345678, pos 36 and len 4, the field starts at bit 4 and
// gives 7.
std::int32_t model_ibits(std::int32_t word, std::int32_t pos, std::int32_t len) {
  if (len > 31) return word;
  const bits32 b = bits(word);
  bits32 r;
  const std::int64_t from = modulo_32(pos);
  // Source positions past 31 reuse bit 31, the sign bit. With all bits set, pos 28 and len 8, four
  // bits come from 28 to 31 and four are copies of bit 31, giving 255.
  for (std::int64_t i = 0; i < modulo_32(len); ++i) r[i] = b[from + i > 31 ? 31 : from + i];
  return word_of(r);
}

// A positive shift moves bits towards the high end, a negative one towards the low end.
std::int32_t model_ishft(std::int32_t word, std::int32_t shift) {
  const bits32 b = bits(word);
  bits32 r;
  if (magnitude(shift) > 31) return 0;
  // Result bits with no source stay 0, also on the left of a negative shift, so the sign is not
  // carried down. Shifting 0x80000001 by 1 drops bit 31 and moves bit 0 to bit 1, giving 2.
  for (std::int64_t i = 0; i < 32; ++i)
    if (in_word(i - shift, 32)) r[i] = b[i - shift];
  return word_of(r);
}

// Rotates the low size bits and keeps those above. A size above 31 means the full word. A size of
// 0 or less makes limit negative, so every shift exceeds it and the word returns before width is
// used as a divisor.
std::int32_t model_ishftc(std::int32_t word, std::int32_t shift, std::int32_t size) {
  const std::int64_t width = size > 31 ? 32 : size;
  const std::int64_t limit = size > 31 ? 31 : std::int64_t{size} - 1;
  if (magnitude(shift) > limit) return word;
  const bits32 b = bits(word);
  bits32 r = b;
  // Adding width keeps the index non-negative. For shift 4 and size 8, bit 0 comes from (-4 + 8) %
  // 8 = 4, so the low byte 0x78 becomes 0x87.
  for (std::int64_t i = 0; i < width; ++i) r[i] = b[(((i - shift) % width) + width) % width];
  return word_of(r);
}

std::int32_t model_mvbits(std::int32_t from, std::int32_t frompos, std::int32_t len,
                          std::int32_t to, std::int32_t topos) {
  // Positions and length read as unsigned 32-bit numbers, sums exact.
  const std::int64_t source = static_cast<std::uint32_t>(frompos);
  // A negative position becomes a huge one: -1 reads as 4294967295, past the word's end, so
  // nothing is copied.
  const std::int64_t target = static_cast<std::uint32_t>(topos);
  std::int64_t count = static_cast<std::uint32_t>(len);
  // A negative length also reads as huge and is cut to 32 here, so len -1 asks for as many bits as
  // fit.
  if (count > 32) count = 32;
  if (source + count > 32) count = source >= 32 ? 0 : 32 - source;
  // Works on the count already clipped to the source, so the smaller room wins. Both clips
  // guarantee that the loop's indexes stay below 32.
  if (target + count > 32) count = target >= 32 ? 0 : 32 - target;
  const bits32 f = bits(from);
  bits32 r = bits(to);
  for (std::int64_t i = 0; i < count; ++i) r[target + i] = f[source + i];
  return word_of(r);
}

// The comparison with a bool requires exactly 1 for a set bit, not just a nonzero value.
TEST(SingleBits, OutOfRangeNumbersLeaveTheWordAndTestFalse) {
  for (std::int32_t word : words) {
    for (std::int32_t n : counts()) {
      const bool set = model_test(word, n);
      EXPECT_EQ(bit_(&n, &word), set) << word << ' ' << n;
      EXPECT_EQ(btest_(&word, &n), set) << word << ' ' << n;
      EXPECT_EQ(bjtest_(&word, &n), set) << word << ' ' << n;
      EXPECT_EQ(ibclr_(&word, &n), model_with_bit(word, n, false)) << word << ' ' << n;
      EXPECT_EQ(jibclr_(&word, &n), model_with_bit(word, n, false)) << word << ' ' << n;
      // bic_, bis_ and setbit_ take the bit number first and change the word in place, so the copy
      // is renewed before each call.
      std::int32_t changed = word;
      bic_(&n, &changed);
      EXPECT_EQ(changed, model_with_bit(word, n, false)) << word << ' ' << n;
      changed = word;
      bis_(&n, &changed);
      EXPECT_EQ(changed, model_with_bit(word, n, true)) << word << ' ' << n;
      // A state of 0 clears the bit and any other value sets it, including negative ones and
      // int_min, whose low bits are all 0.
      for (std::int32_t state : {0, 1, 5, -1, int_min}) {
        changed = word;
        setbit_(&n, &changed, &state);
        EXPECT_EQ(changed, model_with_bit(word, n, state != 0)) << word << ' ' << n;
      }
    }
  }
}

TEST(SingleBits, IbsetTakesTheBitNumberModulo32) {
  for (std::int32_t word : words)
    for (std::int32_t n : counts()) {
      // Unlike clearing, setting wraps the number: 32 sets bit 0 and -1 sets bit 31.
      const std::int32_t bit = static_cast<std::int32_t>(modulo_32(n));
      EXPECT_EQ(ibset_(&word, &n), model_with_bit(word, bit, true)) << word << ' ' << n;
    }
}

TEST(SingleBits, ShortFormTestsItsSixteenBitsOnly) {
  const std::int16_t short_words[] = {0, 1, -1, -32768, 32767, 0x1234, 0x5555};
  for (std::int16_t word : short_words)
    for (std::int32_t wide = -32768; wide <= 32767; ++wide) {
      const auto n = static_cast<std::int16_t>(wide);
      const bool set = in_word(n, 16) && std::bitset<16>(static_cast<std::uint16_t>(word))[n];
      ASSERT_EQ(bitest_(&word, &n), static_cast<std::int16_t>(set)) << word << ' ' << n;
    }
}

TEST(SingleBits, LongFormTestsAllSixtyFourBits) {
  constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
  const std::int64_t long_words[] = {
      0, 1, -1, min64, max64, 0x123456789ABCDEF0, std::int64_t{1} << 32, 0x00000000FFFFFFFF};
  // Numbers near multiples of 2^32 would pass for small ones if the routine read 32 bits: 2^32 + 5
  // would test bit 5.
  std::vector<std::int64_t> numbers = {min64, max64, (std::int64_t{1} << 32) + 5,
                                       std::int64_t{1} << 32, -(std::int64_t{1} << 32)};
  for (std::int64_t n = -70; n <= 70; ++n) numbers.push_back(n);
  for (std::int64_t word : long_words)
    for (std::int64_t n : numbers) {
      const bool set = in_word(n, 64) && std::bitset<64>(static_cast<std::uint64_t>(word))[n];
      EXPECT_EQ(bktest_(&word, &n), std::int64_t{set}) << word << ' ' << n;
    }
}

TEST(WholeWords, AreBitwiseAndOrXorAndComplement) {
  for (std::int32_t a : words) {
    EXPECT_EQ(not_(&a), word_of(~bits(a)));
    for (std::int32_t b : words) {
      EXPECT_EQ(iand_(&a, &b), word_of(bits(a) & bits(b)));
      EXPECT_EQ(jiand_(&a, &b), word_of(bits(a) & bits(b)));
      EXPECT_EQ(ior_(&a, &b), word_of(bits(a) | bits(b)));
      EXPECT_EQ(ieor_(&a, &b), word_of(bits(a) ^ bits(b)));
    }
  }
}

TEST(Shifts, IshftIsLogicalAndZeroBeyond31) {
  for (std::int32_t word : words)
    for (std::int32_t shift : counts())
      EXPECT_EQ(ishft_(&word, &shift), model_ishft(word, shift)) << word << ' ' << shift;
}

TEST(Shifts, IshftcRotatesTheFieldOrLeavesTheWord) {
  for (std::int32_t word : words)
    for (std::int32_t shift : counts()) {
      // Covers 11 words and 146 x 146 count pairs, 234476 calls. ASSERT ends the test at the first
      // mismatch instead of flooding the log.
      for (std::int32_t size : counts())
        ASSERT_EQ(ishftc_(&word, &shift, &size), model_ishftc(word, shift, size))
            << word << ' ' << shift << ' ' << size;
    }
}

TEST(Fields, IbitsCountsModulo32AndFillsWithTheSignBit) {
  for (std::int32_t word : words)
    for (std::int32_t pos : counts())
      for (std::int32_t len : counts())
        ASSERT_EQ(ibits_(&word, &pos, &len), model_ibits(word, pos, len))
            << word << ' ' << pos << ' ' << len;
}

TEST(Fields, MvbitsClipsToBothWords) {
  const std::int32_t from = 0x12345678;
  // Targets of all zeros, all ones and a mixed pattern reveal bits outside the field that were
  // wrongly set or cleared.
  for (std::int32_t to : {0, -1, static_cast<std::int32_t>(0xA5A5A5A5)}) {
    // Each argument swept while the other two run over a table.
    for (std::int32_t swept : counts())
      for (std::int32_t a : some_counts)
        for (std::int32_t b : some_counts) {
          // The columns are frompos, len and topos. Rotating the swept value through them gives
          // 146 x 16 x 16 x 3 = 112128 calls for each target, against over three million for a
          // full product.
          const std::int32_t cases[][3] = {{swept, a, b}, {a, swept, b}, {a, b, swept}};
          for (const auto& c : cases) {
            // Renewed for each case because mvbits_ writes into its target.
            std::int32_t result = to;
            mvbits_(&from, &c[0], &c[1], &result, &c[2]);
            ASSERT_EQ(result, model_mvbits(from, c[0], c[1], to, c[2]))
                << c[0] << ' ' << c[1] << ' ' << c[2] << " into " << to;
          }
        }
  }
}

// The fixed values callers rely on.
TEST(Examples, OutOfRangeSingleBits) {
  std::int32_t word = 0x0F0F0F0F;
  for (std::int32_t n : {32, -1}) {
    EXPECT_EQ(bit_(&n, &word), 0);
    EXPECT_EQ(btest_(&word, &n), 0);
    EXPECT_EQ(ibclr_(&word, &n), word);
  }
  std::int32_t zero = 0;
  const std::int32_t n32 = 32, minus_one = -1, state = 5, n4 = 4;
  // 32 wraps to bit 0 and gives 1; -1 wraps to bit 31, which alone makes int_min.
  EXPECT_EQ(ibset_(&zero, &n32), 1);
  EXPECT_EQ(ibset_(&zero, &minus_one), int_min);
  std::int32_t changed = 0;
  // The nonzero state 5 sets bit 4, worth 16; the state's own value is not stored.
  setbit_(&n4, &changed, &state);
  EXPECT_EQ(changed, 16);

  std::int16_t short_word = -32768;
  const std::int16_t n15 = 15, n16 = 16, short_minus_one = -1;
  EXPECT_EQ(bitest_(&short_word, &n15), 1);
  EXPECT_EQ(bitest_(&short_word, &n16), 0);
  EXPECT_EQ(bitest_(&short_word, &short_minus_one), 0);
  // Bits 63 and 5 are set on purpose: a number wrapped modulo 64 would find bit 63 for -1, and one
  // cut to 32 bits would find bit 5 for 2^32 + 5.
  std::int64_t long_word = std::numeric_limits<std::int64_t>::min() | 0x20;
  for (std::int64_t n : {std::int64_t{64}, (std::int64_t{1} << 32) + 5, std::int64_t{-1}})
    EXPECT_EQ(bktest_(&long_word, &n), 0) << n;
  const std::int64_t n63 = 63, n5 = 5;
  EXPECT_EQ(bktest_(&long_word, &n63), 1);
  EXPECT_EQ(bktest_(&long_word, &n5), 1);
}

TEST(Examples, ShiftsAndFields) {
  struct shift_case {
    std::uint32_t word;
    std::int32_t shift;
    std::uint32_t expected;
  };
  for (const auto& c : {shift_case{0x80000001, 1, 2}, shift_case{0x80000001, -1, 0x40000000},
                        shift_case{0x80000001, 31, 0x80000000}, shift_case{0x80000001, -31, 1},
                        shift_case{0x80000001, 32, 0}, shift_case{0x80000001, -32, 0}}) {
    const auto word = static_cast<std::int32_t>(c.word);
    EXPECT_EQ(static_cast<std::uint32_t>(ishft_(&word, &c.shift)), c.expected) << c.shift;
  }
  struct rotate_case {
    std::int32_t shift, size;
    std::uint32_t expected;
  };
  // In the last two cases the shift's magnitude equals the size, one above the limit, so the word
  // returns unchanged, just as a full turn would leave it.
  for (const auto& c : {rotate_case{4, 32, 0x23456781}, rotate_case{4, 8, 0x12345687},
                        rotate_case{-8, 8, 0x12345678}, rotate_case{8, 8, 0x12345678}}) {
    const std::int32_t word = 0x12345678;
    EXPECT_EQ(static_cast<std::uint32_t>(ishftc_(&word, &c.shift, &c.size)), c.expected)
        << c.shift << ' ' << c.size;
  }
  struct field_case {
    std::uint32_t word;
    std::int32_t pos, len;
    std::uint32_t expected;
  };
  for (const auto& c : {field_case{0xF0F0F0F0, 4, 8, 0x0F}, field_case{0xF0F0F0F0, 0, 0, 0},
                        field_case{0x12345678, 0, 33, 0x12345678}, field_case{0x12345678, 36, 4, 7},
                        field_case{0xFFFFFFFF, 28, 8, 255}}) {
    const auto word = static_cast<std::int32_t>(c.word);
    EXPECT_EQ(static_cast<std::uint32_t>(ibits_(&word, &c.pos, &c.len)), c.expected)
        << c.pos << ' ' << c.len;
  }
  struct move_case {
    std::int32_t frompos, len;
    std::uint32_t to, expected;
  };
  // With frompos 1 and len 32, 31 bits fit. They land in bits 0 to 30 and bit 31 of the target
  // survives, hence 0x891A2B3C or 0x091A2B3C. With frompos 4 and len -1, 28 bits are copied and
  // the top four ones stay.
  for (const auto& c : {move_case{0, 32, 0, 0x12345678}, move_case{1, 32, 0x80000000, 0x891A2B3C},
                        move_case{1, 32, 0, 0x091A2B3C}, move_case{4, 0, 0xCAFEF00D, 0xCAFEF00D},
                        move_case{4, -1, 0xFFFFFFFF, 0xF1234567}}) {
    const std::int32_t from = 0x12345678, topos = 0;
    auto to = static_cast<std::int32_t>(c.to);
    mvbits_(&from, &c.frompos, &c.len, &to, &topos);
    EXPECT_EQ(static_cast<std::uint32_t>(to), c.expected) << c.frompos << ' ' << c.len;
  }
}

TEST(Examples, MvbitsWithANegativePositionCopiesNothing) {
  const std::int32_t from = -1, len = 8, zero = 0;
  // Read as signed, -4 with length 8 would still overlap bits 0 to 3. The source is all ones and
  // the target 0, so a single copied bit would show.
  for (std::int32_t position : {-1, -4, int_min}) {
    std::int32_t to = 0;
    mvbits_(&from, &position, &len, &to, &zero);
    EXPECT_EQ(to, 0) << "frompos " << position;
    mvbits_(&from, &zero, &len, &to, &position);
    EXPECT_EQ(to, 0) << "topos " << position;
  }
}

}  // namespace
