#include <bit>
#include <cstdint>

#include "frame/version.h"

// The limits are the formats' own bit patterns, so no decimal literal or
// computation can round them.
namespace {
constexpr float largest_single = std::bit_cast<float>(std::uint32_t{0x7F7FFFFF});
constexpr float smallest_normal_single = std::bit_cast<float>(std::uint32_t{0x00800000});
constexpr double largest_double = std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFF});
constexpr double smallest_normal_double = std::bit_cast<double>(std::uint64_t{0x0010000000000000});
constexpr std::int32_t largest_integer = 0x7FFFFFFF;
}  // namespace

QEL_EXPORT float flmax_() { return largest_single; }
QEL_EXPORT float flmin_() { return smallest_normal_single; }
QEL_EXPORT double dflmax_() { return largest_double; }
QEL_EXPORT double dflmin_() { return smallest_normal_double; }
QEL_EXPORT std::int32_t inmax_() { return largest_integer; }
