#include <cstdint>

#include "frame/version.h"
#include "omp/openmp_runtime.h"

QEL_WEAK std::int32_t omp_get_dynamic_() {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->get_dynamic();
  // LOGICAL false: a one-thread program.
  return 0;
}
