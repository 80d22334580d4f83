#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/version.h"
#include "frame/width.h"

namespace {

// Words of the host's width, loaded through memcpy at any alignment; every
// load lies inside the text.
using word = std::uintptr_t;
constexpr std::size_t word_size = sizeof(word);
constexpr word blank_word = ~word{0} / 0xff * ' ';

word blank_difference(const char* at) {
  word bytes;
  std::memcpy(&bytes, at, word_size);
  return bytes ^ blank_word;
}

// The count of a word's bytes up to its last non-blank one, given the
// word's difference from blanks (not 0): the last byte in memory is the
// most significant on a little-endian host, the least on a big-endian one.
std::size_t end_in_word(word difference) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::bit_width(difference) + 7) / 8;
  else
    return word_size - static_cast<std::size_t>(std::countr_zero(difference)) / 8;
}

// Four words at a time: the count of the group's bytes up to its last
// non-blank one, or 0 when all are blanks.
constexpr std::size_t group_size = 4 * word_size;

std::size_t end_in_group(const char* at) {
  const word d0 = blank_difference(at), d1 = blank_difference(at + word_size),
             d2 = blank_difference(at + 2 * word_size), d3 = blank_difference(at + 3 * word_size);
  if ((d0 | d1 | d2 | d3) == 0) return 0;
  if (d3 != 0) return 3 * word_size + end_in_word(d3);
  if (d2 != 0) return 2 * word_size + end_in_word(d2);
  if (d1 != 0) return word_size + end_in_word(d1);
  return end_in_word(d0);
}

// Steps back by groups from end (the bytes from there on are blanks) while
// end lies above floor: the length up to the last non-blank byte, found, or
// the end reached, not found.
struct group_scan {
  std::size_t end;
  bool found;
};

group_scan scan_groups(const char* text, std::size_t end, std::size_t floor) {
  while (end >= group_size && end > floor) {
    if (const std::size_t found = end_in_group(text + end - group_size))
      return {end - group_size + found, true};
    end -= group_size;
  }
  return {end, false};
}

// The length up to the last non-blank byte before end, by single words and
// then bytes. The first bytes go one by one: a word loaded over them would
// wait on the caller's store of a shorter width there, if it was recent.
std::size_t scan_words(const char* text, std::size_t end) {
  while (end >= word_size) {
    if (const word difference = blank_difference(text + end - word_size))
      return end - word_size + end_in_word(difference);
    end -= word_size;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

// Past a run of blanks this long, whole blocks go through the host's memcmp,
// which compares with vector registers where the host has them. Out of line,
// so that short texts never pay for the call's registers.
constexpr std::size_t long_run = 256;
constexpr std::array<char, long_run> blank_block = [] {
  std::array<char, long_run> block{};
  block.fill(' ');
  return block;
}();

[[gnu::noinline]] std::size_t scan_long_run(const char* text, std::size_t end) {
  while (end >= blank_block.size() &&
         std::memcmp(text + end - blank_block.size(), blank_block.data(), blank_block.size()) == 0)
    end -= blank_block.size();
  const group_scan groups = scan_groups(text, end, 0);
  return groups.found ? groups.end : scan_words(text, groups.end);
}

}  // namespace

// The position of the last byte that is not a blank, or 0.
extern "C" std::int32_t __lnblnk_(const char* string, hidden_length string_len) {
  if (string_len <= 0) return 0;
  auto length = static_cast<std::size_t>(string_len);
  // Below a word, before the tests of words, which would cost as much as
  // the scan.
  if (length < word_size) {
    while (length > 0 && string[length - 1] == ' ') --length;
    return static_cast<std::int32_t>(length);
  }
  if (length < group_size) return static_cast<std::int32_t>(scan_words(string, length));
  const group_scan groups = scan_groups(string, length, length > long_run ? length - long_run : 0);
  const std::size_t end = groups.found               ? groups.end
                          : groups.end >= group_size ? scan_long_run(string, groups.end)
                                                     : scan_words(string, groups.end);
  return static_cast<std::int32_t>(end);
}
QEL_WEAK_ALIAS(__lnblnk_, lnblnk_);
