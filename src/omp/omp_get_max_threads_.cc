/*
 * Asks the process's OpenMP runtime when there is one; otherwise the answer is 1.
 */
#include <cstdint>

#include "frame/version.h"
#include "omp/openmp_runtime.h"

QEL_WEAK std::int32_t omp_get_max_threads_() {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->get_max_threads();
  return 1;
}
