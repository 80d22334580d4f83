#include "frame/version.h"
#include "numeric/bits.h"

// Copies len bits of from, starting at bit frompos, into to from bit topos,
// clipped to the 32 bits of both words. The length and the positions are
// read unsigned, so a negative len copies as many bits as fit, and a
// negative position (read as 2**31 or more) copies nothing.
extern "C" void __mvbits_(const std::int32_t* from, const std::int32_t* frompos,
                          const std::int32_t* len, std::int32_t* to, const std::int32_t* topos) {
  const std::uint32_t from_bit = bits_of(*frompos);
  const std::uint32_t to_bit = bits_of(*topos);
  std::uint32_t count = bits_of(*len) > 32 ? 32 : bits_of(*len);
  // Sums in 64 bits: a position near 2**32 must not wrap back into range.
  if (std::uint64_t{from_bit} + count > 32) count = from_bit >= 32 ? 0 : 32 - from_bit;
  if (std::uint64_t{to_bit} + count > 32) count = to_bit >= 32 ? 0 : 32 - to_bit;
  if (count == 32) {
    *to = *from;
    return;
  }
  const word_bits field = shifted_right(bits_of(*from), from_bit) & low_bits(count);
  const word_bits kept = bits_of(*to) & ~shifted_left(low_bits(count), to_bit);
  *to = integer_of(kept | shifted_left(field, to_bit));
}
QEL_WEAK_ALIAS(__mvbits_, mvbits_);
