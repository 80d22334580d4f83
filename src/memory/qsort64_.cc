#include <cstdint>

#include "frame/version.h"
#include "memory/heap.h"

// Sorts len elements of isize bytes in place, ordered by compar; where
// pointers are 32 bits wide only the low halves of len and isize count.
extern "C" void __qsort64_(void* array, const std::int64_t* len, const std::int64_t* isize,
                           fortran_comparison compar) {
  // Elements of no bytes leave nothing to order, however many there are.
  if (sort_count(*isize) == 0) return;
  host_sort(array, sort_count(*len), sort_count(*isize), compar);
}
QEL_WEAK_ALIAS(__qsort64_, qsort64_);
