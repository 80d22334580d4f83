#include "frame/heap.h"
#include "frame/version.h"

QEL_WEAK void free_(const address_integer* address) {
  heap_release(*address);
}
