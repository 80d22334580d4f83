// lnblnk_ and rindex_ on texts of any length, negative lengths included,
// checked against the search that the routines' results describe.
#include <string_view>

#include "fortran_call.h"
#include "libqel.h"

namespace {

// The view borrows the block's bytes, so the block has to outlive it.
std::string_view view(const fuzz::Block& text) { return {text.data(), text.size()}; }

void last_non_blank(fuzz::FortranCall& call) {
  const std::size_t string_len = call.hidden_length();
  const fuzz::Block string = call.text(string_len);
  const std::int32_t position = lnblnk_(string.data(), string_len);
  // The index counts from 0 and the routine's position from 1: "ab" and two blanks give 1 here and
  // 2 there. An empty or all-blank text gives npos, which stands for position 0.
  const std::size_t last = view(string).find_last_not_of(' ');
  fuzz::require(position ==
                    (last == std::string_view::npos ? 0 : static_cast<std::int32_t>(last) + 1),
                "lnblnk_ is not the position of the last non-blank");
}

void last_occurrence(fuzz::FortranCall& call) {
  const std::size_t string_len = call.hidden_length();
  const std::size_t substring_len = call.hidden_length();
  const fuzz::Block string = call.text(string_len);
  const fuzz::Block substring = call.text(substring_len);
  const std::int32_t position = rindex_(string.data(), substring.data(), string_len, substring_len);
  // A negative string length holds nothing, not even an empty substring.
  std::int32_t expected = 0;
  // A negative substring length counts as 0, so lengths 0 and -5 still reach the search, while -1
  // and -5 do not.
  if (fuzz::low_half(string_len) >= std::max(fuzz::low_half(substring_len), 0)) {
    // For "abab" and "ab" the start is 2, so 3 is expected; an empty substring matches at the end,
    // giving the size plus 1.
    const std::size_t start = view(string).rfind(view(substring));
    if (start != std::string_view::npos) expected = static_cast<std::int32_t>(start) + 1;
  }
  fuzz::require(position == expected, "rindex_ is not the start of the last occurrence");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FortranCall call(data, size);
  if (call.choice() % 2 == 0)
    last_non_blank(call);
  else
    last_occurrence(call);
  // A mismatch is reported through fuzz::require, not through this value.
  return 0;
}
