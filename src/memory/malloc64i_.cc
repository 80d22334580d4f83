#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// The address of size bytes from the host heap; 0 for a negative size or,
// where pointers are 32 bits wide, one of 2^31 and above.
QEL_WEAK address_integer malloc64i_(const std::int64_t* size) {
  return address_value(heap_allocate(*size));
}
