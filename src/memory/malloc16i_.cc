#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// The address of size bytes from the host heap; 0 for a negative size.
QEL_WEAK address_integer malloc16i_(const std::int16_t* size) {
  return address_value(heap_allocate(*size));
}
