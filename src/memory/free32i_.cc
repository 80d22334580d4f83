/*
 * Frees the heap block whose address the integer holds; 0 frees nothing.
 */
#include "frame/version.h"
#include "memory/heap.h"

extern "C" void __free32_(const address_integer* address) { heap_release(*address); }
QEL_WEAK_ALIAS(__free32_, free32_);
