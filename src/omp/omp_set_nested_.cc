#include <cstdint>

#include "frame/version.h"
#include "omp/openmp_runtime.h"

QEL_WEAK void omp_set_nested_(const std::int32_t* enabled) {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->set_nested(enabled);
  // Accepted and ignored, without reading the argument: the queries keep
  // answering as a one-thread program.
}
