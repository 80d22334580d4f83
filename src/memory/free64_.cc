#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// Where pointers are 32 bits wide the high half of address is ignored.
QEL_WEAK void free64_(const std::int64_t* address) { heap_release(*address); }
