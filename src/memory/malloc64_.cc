#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// The address of size bytes from the host heap in an INTEGER*8; 0 for a
// negative size or, where pointers are 32 bits wide, one of 2^31 and above.
QEL_WEAK std::int64_t malloc64_(const std::int64_t* size) {
  return address_value64(heap_allocate(*size));
}
