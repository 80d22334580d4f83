/*
 * Checks the library's Fortran-callable character routines: last non-blank position, last
 * substring position, blank-padded comparison and word-wise copy. Most inputs are first copied
 * into heap blocks of exactly their size, so a routine that reads outside its arguments fails even
 * when its result is right. Tables with fixed answers pin the edge cases. Seeded random and
 * exhaustive sweeps then compare the search and comparison routines with simple byte loops written
 * here. Those loops share no code with the library, so a change in documented behaviour has to be
 * made in both.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include "fortran_text.h"
#include "libqel.h"

namespace {

// A copy of text in a block of exactly its size, so that a read past its
// end is caught by the address sanitizer.
class exact_block {
 public:
  // Leaves offset_ at 0, so the text starts at the block's first byte and nothing is poisoned.
  // Empty text still gets a block of its own, of zero bytes.
  explicit exact_block(std::string_view text)
      : bytes_(std::make_unique<char[]>(text.size())), size_(text.size()) {
    std::memcpy(bytes_.get(), text.data(), text.size());
  }
  // The same bytes starting offset bytes into a fresh block, to move the
  // text against word boundaries. The bytes before the text are poisoned
  // (to the sanitizer's granule of 8), so that a read before it is caught
  // too.
  exact_block(std::string_view text, std::size_t offset)
      : bytes_(std::make_unique<char[]>(offset + text.size())),
        size_(text.size()),
        offset_(offset) {
    std::memcpy(bytes_.get() + offset, text.data(), text.size());
    // Only whole granules can be poisoned in front of text. With offset 11, bytes 0 to 7 are
    // poisoned, while bytes 8 to 10 share a granule with the start of a non-empty text and stay
    // readable.
    ASAN_POISON_MEMORY_REGION(bytes_.get(), offset);
  }
  // Declaring the copy operations also suppresses the implicit moves, so one object keeps the
  // block and its poisoned range until it is destroyed.
  exact_block(const exact_block&) = delete;
  exact_block& operator=(const exact_block&) = delete;
  // The body runs before bytes_ is released, so the allocator gets the block back without leftover
  // poison. With offset_ 0 the region is empty.
  ~exact_block() { ASAN_UNPOISON_MEMORY_REGION(bytes_.get(), offset_); }
  const char* data() const { return bytes_.get() + offset_; }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

std::int32_t last_non_blank(std::string_view text) {
  const exact_block block(text);
  return lnblnk_(block.data(), block.size());
}

// Two separate blocks, so an overrun of either argument is caught rather than landing in the
// other. Both lengths follow both pointers and are passed by value.
std::int32_t last_index(std::string_view string, std::string_view substring) {
  const exact_block string_block(string), substring_block(substring);
  return rindex_(string_block.data(), substring_block.data(), string_block.size(),
                 substring_block.size());
}

// This routine takes each length by address, as a 32-bit integer right after its text, so the
// lengths need named variables that live through the call.
std::int32_t compare(std::string_view first, std::string_view second) {
  const exact_block first_block(first), second_block(second);
  const auto first_len = static_cast<std::int32_t>(first.size());
  const auto second_len = static_cast<std::int32_t>(second.size());
  return ef1cmc_(first_block.data(), &first_len, second_block.data(), &second_len);
}

// Naive loops of the documented behaviour, for random cases.
std::int32_t reference_last_non_blank(std::string_view text) {
  // p is a one-based position, so it can be returned as it is, and 0 is left to mean that there is
  // no non-blank. Stopping at p > 0 keeps the unsigned counter from wrapping.
  for (std::size_t p = text.size(); p > 0; --p)
    if (text[p - 1] != ' ') return static_cast<std::int32_t>(p);
  return 0;
}

std::int32_t reference_last_index(std::string_view string, std::string_view substring) {
  // Without this check the unsigned subtraction below would wrap for a substring longer than the
  // string.
  if (substring.size() > string.size()) return 0;
  // Goes from the last place where the substring fits down to position 1. An empty substring
  // matches at once, one past the end: for "abc" p starts at 3 - 0 + 1 = 4, and substr(3, 0) is
  // valid and empty.
  for (std::size_t p = string.size() - substring.size() + 1; p >= 1; --p)
    if (string.substr(p - 1, substring.size()) == substring) return static_cast<std::int32_t>(p);
  return 0;
}

// Returns the difference of the first unequal bytes, taken as unsigned, with blanks standing in
// past the shorter end. "ab" against "abc" differs at index 2 and gives 32 - 99 = -67.
std::int32_t reference_compare(std::string_view first, std::string_view second) {
  const std::size_t longest = std::max(first.size(), second.size());
  for (std::size_t i = 0; i < longest; ++i) {
    const int a = i < first.size() ? static_cast<unsigned char>(first[i]) : ' ';
    const int b = i < second.size() ? static_cast<unsigned char>(second[i]) : ' ';
    if (a != b) return a - b;
  }
  return 0;
}

// Random text over a few bytes, blanks frequent, so matches and runs of
// trailing blanks are common.
std::string random_text(std::mt19937& engine, std::size_t length) {
  static constexpr char alphabet[] = {' ', ' ', 'a', 'b', '\t', '\0', '\xff'};
  // The array is built from single characters and has no terminator, so sizeof is 7 and the
  // highest index is 6. Two of the seven entries are blanks.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::string text(length, ' ');
  for (char& byte : text) byte = alphabet[pick(engine)];
  return text;
}

using namespace std::string_literals;

// Tabs, newlines and NUL bytes count as text. The s suffix keeps the bytes after an embedded NUL,
// which a plain literal converted to std::string would lose.
TEST(LastNonBlank, CountsOnlyByte32AsBlank) {
  const struct {
    std::string text;
    std::int32_t expected;
  } cases[] = {
      {"abc     ", 3}, {"        ", 0},        {"", 0},
      {"abc\t", 4},    {"a\0  "s, 2},          {"  x", 3},
      {" \n ", 2},     {padded("x", 1000), 1}, {std::string(999, ' ') + "y", 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(last_non_blank(c.text), c.expected) << c.text.size();
}

// The null pointers turn any read into a crash.
TEST(LastNonBlank, ReadsNothingForLengthZeroOrLess) {
  EXPECT_EQ(lnblnk_(nullptr, 0), 0);
  EXPECT_EQ(lnblnk_(nullptr, negative_length), 0);
  // Where size_t has 64 bits this is 0x80000000 with the upper half clear, a positive number.
  // Expecting 0 requires the routine to take the sign from the low 32 bits.
  EXPECT_EQ(lnblnk_(nullptr, static_cast<std::size_t>(INT32_MIN) & 0xffffffffu), 0);
}

// The fixed seed makes a failing round repeatable. The appended blanks, up to 80, give long
// trailing runs that the random alphabet alone would rarely produce.
TEST(LastNonBlank, AgreesWithNaiveScanAtEveryAlignment) {
  std::mt19937 engine(1);
  for (int round = 0; round < 4000; ++round) {
    std::uniform_int_distribution<std::size_t> length(0, 120), blanks(0, 80), offset(0, 15);
    std::string text = random_text(engine, length(engine)) + std::string(blanks(engine), ' ');
    const exact_block block(text, offset(engine));
    ASSERT_EQ(lnblnk_(block.data(), block.size()), reference_last_non_blank(text)) << round;
  }
}

// The bytes that differ from a blank in one bit, and the one that differs in
// all: a word-wide comparison has to tell each from a blank at every place
// in a word.
constexpr char near_blanks[] = {'\x21', '\x22', '\x24', '\x28', '\x30',
                                '\x00', '\x60', '\xa0', '\xdf'};

TEST(LastNonBlank, AgreesWithTheReferenceForEveryEndAtEveryLengthAndAlignment) {
  for (std::size_t length = 0; length <= 70; ++length) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      // last: how many bytes up to the last non-blank; 0 when all are blanks.
      for (std::size_t last = 0; last <= length; ++last) {
        std::string text(length, ' ');
        // Scatters blanks before the end, so a scan that confuses inner blanks with trailing ones
        // fails. Writing i + 1 < last avoids an unsigned wrap when last is 0.
        for (std::size_t i = 0; i + 1 < last; ++i) text[i] = i % 3 == 0 ? ' ' : 'a';
        // The sixteen offsets cover all nine remainders, so each length and end meets every
        // near-blank byte. With last 5 and offset 6, 11 % 9 = 2 selects '\x24'.
        if (last > 0) text[last - 1] = near_blanks[(last + offset) % sizeof near_blanks];
        const exact_block block(text, offset);
        ASSERT_EQ(lnblnk_(block.data(), block.size()), reference_last_non_blank(text))
            << "length " << length << ", offset " << offset << ", last " << last;
      }
    }
  }
}

TEST(LastNonBlank, LongRunsOfBlanksAgreeWithTheReferenceAroundBlockEnds) {
  // Past 256 blanks the run is crossed by whole blocks of 256: lengths and
  // ends around the first block's and the second's.
  for (const std::size_t length : {255, 256, 257, 287, 288, 289, 290, 543, 544, 545, 1000, 4103}) {
    for (const std::size_t from_end : {0, 1, 255, 256, 257, 288, 289, 511, 512, 513, 600}) {
      // The subtraction below would wrap if more trailing blanks were asked for than the text has
      // bytes.
      if (from_end > length) continue;
      const std::size_t last = length - from_end;
      std::string text(length, ' ');
      // A sparse 'a' on every seventh byte leaves mostly blanks before the end too. The byte at
      // last - 1 is overwritten next, so it decides the answer.
      for (std::size_t i = 0; i < last; i += 7) text[i] = 'a';
      if (last > 0) text[last - 1] = near_blanks[from_end % sizeof near_blanks];
      for (const std::size_t offset : {0, 3, 8}) {
        const exact_block block(text, offset);
        ASSERT_EQ(lnblnk_(block.data(), block.size()), reference_last_non_blank(text))
            << "length " << length << ", last " << last << ", offset " << offset;
      }
    }
  }
}

TEST(LastIndex, AgreesWithTheReferenceAtEveryLengthAndAlignment) {
  std::mt19937 engine(4);
  for (std::size_t length = 0; length <= 70; ++length) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const std::string string = random_text(engine, length);
      // Patterns that occur nowhere, once at the start, or at the end and
      // elsewhere, of one byte or a few.
      const std::string substrings[] = {
          "",
          random_text(engine, 1),
          random_text(engine, 3),
          string.substr(0, 3),
          string.substr(length > 2 ? length - 2 : 0),
          string.substr(length / 2, 5),
          "\x01\x02",
      };
      const exact_block string_block(string, offset);
      for (const std::string& substring : substrings) {
        // Multiplying by the odd 7 modulo 16 gives each string offset a different substring offset
        // (1 gives 7, 2 gives 14, 3 gives 5), so the two alignments vary against each other.
        const exact_block substring_block(substring, (offset * 7) % 16);
        ASSERT_EQ(rindex_(string_block.data(), substring_block.data(), string_block.size(),
                          substring_block.size()),
                  reference_last_index(string, substring))
            << "length " << length << ", offset " << offset << ", substring of "
            << substring.size();
      }
    }
  }
}

// Matches may overlap ("aa" in "aaaa" is at 3), and blanks in the substring are significant: "c "
// is not found in "abc", as nothing is padded here.
TEST(LastIndex, FindsTheLastWholeOccurrence) {
  const struct {
    std::string string, substring;
    std::int32_t expected;
  } cases[] = {
      {"abcabc", "bc", 5},     {"abc", "abcd", 0},  {"abc", "c ", 0},
      {"abc", "", 4},          {"", "", 1},         {"", "a", 0},
      {"abc", "abc", 1},       {"aaaa", "aa", 3},   {"abcABC", "ab", 1},
      {"a b ", "b ", 3},       {"x\0y"s, "\0"s, 2}, {"abcabc", "x", 0},
      {"ba", "a", 2},          {"ab", "b", 2},      {"ab", "a", 1},
      {"\xff\x01", "\xff", 1}, {"aab", "ab", 2},    {"abab" + std::string(100, ' '), "ab", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(last_index(c.string, c.substring), c.expected)
        << '"' << c.string << "\" \"" << c.substring << '"';
}

TEST(LastIndex, NegativeLengthsReadNothing) {
  // A negative substring length reads as an empty substring; a negative
  // string length holds no occurrence.
  const exact_block abc("abc");
  // The empty substring is found one past the end, at 3 + 1. A string of length zero likewise
  // gives 1 below, but a negative string length gives 0 even for an empty substring.
  EXPECT_EQ(rindex_(abc.data(), nullptr, 3, negative_length), 4);
  EXPECT_EQ(rindex_(nullptr, nullptr, negative_length, negative_length), 0);
  EXPECT_EQ(rindex_(nullptr, nullptr, negative_length, 0), 0);
  EXPECT_EQ(rindex_(nullptr, abc.data(), negative_length, 3), 0);
  EXPECT_EQ(rindex_(nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(rindex_(nullptr, abc.data(), 0, 3), 0);
  EXPECT_EQ(rindex_(abc.data(), abc.data(), 2, 3), 0);
}

TEST(LastIndex, AgreesWithNaiveSearch) {
  std::mt19937 engine(2);
  std::uniform_int_distribution<std::size_t> length(0, 60), sub_length(0, 6);
  for (int round = 0; round < 20000; ++round) {
    const std::string string = random_text(engine, length(engine));
    const std::string substring = random_text(engine, sub_length(engine));
    ASSERT_EQ(last_index(string, substring), reference_last_index(string, substring)) << round;
  }
}

// Expected values are exact byte differences, not just signs. "\xc8" against "\x64" must give 200
// - 100 = 100; signed bytes would make it negative. A tab sorts below the padding blank, so "ab"
// is greater than "ab\t".
TEST(BlankPaddedCompare, ComparesAsIfTheShorterWerePadded) {
  const struct {
    std::string first, second;
    std::int32_t expected;
  } cases[] = {
      {"ab", "ab  ", 0},
      {"ab  ", "ab", 0},
      {"ab", "abc", 32 - 'c'},
      {"abc", "ab", 'c' - 32},
      {"abd", "abc", 1},
      {"\xc8", "\x64", 100},
      {"\x64", "\xc8", -100},
      {"\xff", "\0"s, 255},
      {"\0"s, "\xff", -255},
      {"ab", "ab\t", 32 - '\t'},
      {"ab\t", "ab", '\t' - 32},
      {"", "", 0},
      {"", "   ", 0},
      {"", "!", ' ' - '!'},
      {"a b", "a", 'b' - 32},
      {"b", "abc", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare(c.first, c.second), c.expected)
        << '"' << c.first << "\" \"" << c.second << '"';
}

// A text of length zero or less may have a null address and compares as blanks, so 'x' against it
// gives 120 - 32 = 88.
TEST(BlankPaddedCompare, LengthZeroOrLessIsEmpty) {
  const exact_block text("x  ");
  const std::int32_t negative = -5, zero = 0, three = 3;
  EXPECT_EQ(ef1cmc_(nullptr, &negative, nullptr, &zero), 0);
  EXPECT_EQ(ef1cmc_(text.data(), &three, nullptr, &negative), 'x' - 32);
  EXPECT_EQ(ef1cmc_(nullptr, &negative, text.data(), &three), 32 - 'x');
}

TEST(BlankPaddedCompare, AgreesWithNaiveComparison) {
  std::mt19937 engine(3);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  for (int round = 0; round < 20000; ++round) {
    const std::string first = random_text(engine, length(engine));
    const std::string second = random_text(engine, length(engine));
    ASSERT_EQ(compare(first, second), reference_compare(first, second)) << round;
  }
}

// The destination length is rounded up to whole words of 4 bytes, and the source is cut or padded
// to that size. Length 5 writes 8 bytes, and length 9 takes all 12 source bytes. A destination
// length of zero or less writes nothing.
TEST(WordCopy, WritesWholeWordsCutOrBlankPadded) {
  const struct {
    std::int32_t destination_len;
    std::string source;
    std::int32_t source_len;
    std::string written;
  } cases[] = {
      {5, "AB", 2, "AB      "},
      {4, "ABCDEFGHIJ", 10, "ABCD"},
      {0, "AB", 2, ""},
      {-1, "AB", 2, ""},
      {-4, "AB", 2, ""},
      {1, "", 0, "    "},
      {3, "AB", -2, "    "},
      {8, "ABCDEFGH", 8, "ABCDEFGH"},
      {7, "ABCDEFG", 7, "ABCDEFG "},
      {9, "ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"},
      {2, "A\0C"s, 3, "A\0C "s},
  };
  for (const auto& c : cases) {
    // The '#' filler reaches past the longest result, so comparing all 24 bytes also shows any
    // write beyond the last word.
    std::string destination(24, '#');
    const exact_block source(c.source);
    ef1asc_(destination.data(), &c.destination_len, source.data(), &c.source_len);
    EXPECT_EQ(destination, c.written + std::string(24 - c.written.size(), '#'))
        << c.destination_len << ' ' << c.source_len;
  }
}

// With both arguments at one address, the text must survive and only the two bytes after it become
// blanks.
TEST(WordCopy, SameAreaAsSourceAndDestination) {
  std::string area = "ABCDEF##";
  const std::int32_t destination_len = 8, source_len = 6;
  ef1asc_(area.data(), &destination_len, area.data(), &source_len);
  EXPECT_EQ(area, "ABCDEF  ");
}

}  // namespace
