/*
 * Hands the held address to the host's free; the caller's integer keeps its old value.
 */
#include "frame/version.h"
#include "memory/heap.h"

QEL_WEAK void free_(const address_integer* address) { heap_release(*address); }
