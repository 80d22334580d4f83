#include "frame/version.h"
#include "memory/heap.h"

// Frees the block an integer-valued pointer variable points at.
QEL_WEAK void freep_(const address_integer* address) { heap_release(*address); }
