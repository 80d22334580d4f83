#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// The address of size bytes from the host heap; 0 for a negative size.
QEL_WEAK address_integer malloc32i_(const std::int32_t* size) {
  return address_value(heap_allocate(*size));
}
