// ef1asc_ and ef1cmc_, whose lengths are INTEGER arguments: areas of any
// length, negative ones included, and one array as both areas of ef1asc_,
// checked against the copy and the comparison that the routines describe.
#include <algorithm>
#include <cstring>
#include <string>

#include "fortran_call.h"
#include "libqel.h"

namespace {

// An INTEGER length, bounded like a hidden length's low half.
std::int32_t area_length(fuzz::FortranCall& call) {
  const std::int32_t length = call.integer();
  // Only lengths above the bound are reduced: 4097 becomes 0 and 5000 becomes 903. Negative values
  // pass unchanged, so the routines get them too.
  return length > fuzz::longest_text ? length % (fuzz::longest_text + 1) : length;
}

// A negative length owns no bytes; cast without the clamp, it would become a huge size_t.
std::size_t bytes(std::int32_t length) { return static_cast<std::size_t>(std::max(length, 0)); }

// The bytes ef1asc_ stores: the length rounded up to whole 4-byte words.
std::size_t stored_bytes(std::int32_t destination_len) {
  // A length of 5 gives 8, while -5 rounds to -4 and then counts as 0 bytes.
  return bytes(static_cast<std::int32_t>((std::int64_t{destination_len} + 3) & ~std::int64_t{3}));
}

void copy_into_words(fuzz::FortranCall& call, bool one_array) {
  const std::int32_t destination_len = area_length(call);
  const std::int32_t source_len = area_length(call);
  const std::size_t stored = stored_bytes(destination_len);
  const fuzz::Block source = call.text(bytes(source_len));
  // The limit is the rounded length, not destination_len: with lengths 5 and 10, eight source
  // bytes are expected.
  const std::size_t copied = std::min(stored, source.size());
  if (one_array) {
    // The block must hold the larger of the two areas, since the routine gets the same address for
    // both. The '#' fill makes missing padding visible: with a 3-byte source and 8 stored bytes,
    // bytes 3 to 7 must turn from '#' to blanks.
    fuzz::Block area(std::max(stored, source.size()));
    std::memcpy(area.data(), source.data(), source.size());
    std::memset(area.data() + source.size(), '#', area.size() - source.size());
    const std::string before(area.data(), area.size());
    ef1asc_(area.data(), &destination_len, area.data(), &source_len);
    const std::string after(area.data(), area.size());
    fuzz::require(after.compare(0, copied, before, 0, copied) == 0,
                  "ef1asc_ into its own source changed the copied bytes");
    // When nothing but blanks follows, the search gives npos, which also passes.
    fuzz::require(after.find_first_not_of(' ', copied) >= stored,
                  "ef1asc_ into its own source did not blank-pad to whole words");
    fuzz::require(after.compare(stored, std::string::npos, before, stored) == 0,
                  "ef1asc_ wrote past the destination's whole words");
    return;
  }
  // The block ends at the last whole word, so there is no tail to compare as in the shared-array
  // case.
  fuzz::Block destination = fuzz::FortranCall::variable(stored, '#');
  ef1asc_(destination.data(), &destination_len, source.data(), &source_len);
  fuzz::require(std::memcmp(destination.data(), source.data(), copied) == 0,
                "ef1asc_ did not copy the source");
  fuzz::require(std::all_of(destination.data() + copied, destination.data() + stored,
                            [](char ch) { return ch == ' '; }),
                "ef1asc_ did not blank-pad to whole words");
}

// The first deciding byte difference, the shorter area padded with blanks.
std::int32_t padded_difference(const fuzz::Block& first, const fuzz::Block& second) {
  const std::size_t longest = std::max(first.size(), second.size());
  for (std::size_t i = 0; i < longest; ++i) {
    // Bytes count as unsigned: 0xE9 against 'a' gives 233 - 97 = 136, where a signed char could
    // give a negative result.
    const int a = i < first.size() ? static_cast<unsigned char>(first.data()[i]) : ' ';
    const int b = i < second.size() ? static_cast<unsigned char>(second.data()[i]) : ' ';
    if (a != b) return a - b;
  }
  return 0;
}

void compare(fuzz::FortranCall& call) {
  const std::int32_t first_len = area_length(call);
  const std::int32_t second_len = area_length(call);
  const fuzz::Block first = call.text(bytes(first_len));
  const fuzz::Block second = call.text(bytes(second_len));
  // The exact difference must match, not just its sign.
  fuzz::require(ef1cmc_(first.data(), &first_len, second.data(), &second_len) ==
                    padded_difference(first, second),
                "ef1cmc_ is not the blank-padded comparison");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FortranCall call(data, size);
  switch (call.choice() % 3) {
    case 0:
      copy_into_words(call, false);
      break;
    case 1:
      copy_into_words(call, true);
      break;
    default:
      compare(call);
      break;
  }
  return 0;
}
