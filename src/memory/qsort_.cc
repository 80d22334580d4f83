#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// Sorts len elements of isize bytes in place, ordered by compar.
extern "C" void __qsort_(void* array, const std::int32_t* len, const std::int32_t* isize,
                         fortran_comparison compar) {
  // Elements of no bytes leave nothing to order, however many there are.
  if (sort_count(*isize) == 0) return;
  host_sort(array, sort_count(*len), sort_count(*isize), compar);
}
QEL_WEAK_ALIAS(__qsort_, qsort_);
