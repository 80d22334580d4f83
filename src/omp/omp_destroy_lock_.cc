#include <cstdint>

#include "frame/version.h"
#include "omp/omp_lock.h"
#include "omp/openmp_runtime.h"

QEL_WEAK void omp_destroy_lock_(std::int32_t* lock) {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->destroy_lock(lock);
  // Whatever the old value, even a set lock.
  *lock = lock_uninitialised;
}
