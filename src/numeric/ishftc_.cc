#include <bit>

#include "frame/version.h"
#include "numeric/bits.h"

// Rotates the low size bits of word by shift (left when positive), keeping
// the bits above them. A size over 31 rotates the whole word, a count over
// 31 then leaving it unchanged; a smaller field is left unchanged when the
// count's magnitude reaches size.
QEL_EXPORT std::int32_t ishftc_(const std::int32_t* word, const std::int32_t* shift,
                                const std::int32_t* size) {
  const word_bits bits = bits_of(*word);
  if (*size > 31) {
    if (*shift < -31 || *shift > 31) return *word;
    return integer_of(std::rotl(bits, *shift));
  }
  // In 64 bits, so that extreme sizes and shifts cannot overflow.
  const std::int64_t magnitude = *shift < 0 ? -std::int64_t{*shift} : *shift;
  if (*size - magnitude <= 0) return *word;
  const std::uint32_t width = bits_of(*size);
  const std::uint32_t left = bits_of(*shift < 0 ? *size + *shift : *shift);
  const word_bits field_mask = low_bits(width);
  const word_bits field = bits & field_mask;
  const word_bits rotated = ((field << left) | (field >> (width - left))) & field_mask;
  return integer_of((bits & ~field_mask) | rotated);
}
