#include <cstdint>

#include "frame/version.h"
#include "numeric/text_search.h"

namespace {
std::size_t area_length(const std::int32_t* length) {
  return *length > 0 ? static_cast<std::size_t>(*length) : 0;
}
}  // namespace

// Negative, 0 or positive as first sorts before, with or after second, the
// shorter padded with blanks; the magnitude is the deciding bytes' difference.
extern "C" std::int32_t __ef1cmc_(const void* first, const std::int32_t* first_len,
                                  const void* second, const std::int32_t* second_len) {
  return blank_padded_compare(static_cast<const unsigned char*>(first), area_length(first_len),
                              static_cast<const unsigned char*>(second), area_length(second_len));
}
QEL_WEAK_ALIAS(__ef1cmc_, ef1cmc_);
