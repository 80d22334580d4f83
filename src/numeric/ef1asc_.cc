#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/version.h"

// Copies source into destination_len rounded up to whole 4-byte words,
// cutting the source or padding with blanks.
extern "C" void __ef1asc_(void* destination, const std::int32_t* destination_len,
                          const void* source, const std::int32_t* source_len) {
  // Rounded in 64 bits: a length within 3 of the largest INTEGER would wrap.
  const std::int64_t words = (std::int64_t{*destination_len} + 3) & ~std::int64_t{3};
  if (words <= 0) return;
  const std::int64_t copied = std::min<std::int64_t>(words, std::max(*source_len, 0));
  // Legacy callers may hand the same array as both areas.
  std::memmove(destination, source, static_cast<std::size_t>(copied));
  std::memset(static_cast<char*>(destination) + copied, ' ',
              static_cast<std::size_t>(words - copied));
}
QEL_WEAK_ALIAS(__ef1asc_, ef1asc_);
