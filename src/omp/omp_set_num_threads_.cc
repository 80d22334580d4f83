#include <cstdint>

#include "frame/version.h"
#include "omp/openmp_runtime.h"

QEL_WEAK void omp_set_num_threads_(const std::int32_t* threads) {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->set_num_threads(threads);
  // Accepted and ignored, without reading the argument: the queries keep
  // answering as a one-thread program.
}
