/*
 * Ends the process on lock misuse; callers rely on it never returning.
 */
#include "omp/omp_lock.h"

#include <cstdlib>

#include "frame/runtime.h"

void lock_misuse(std::int32_t message, const std::int32_t* location) {
  __f90_banner();
  __f90_write_message(message);
  __f90_write_loc(location);
  std::abort();
}
