#include <cstdint>

#include "frame/version.h"
#include "omp/omp_lock.h"
#include "omp/openmp_runtime.h"

// The runtime names this routine by this code in a misuse report.
static constexpr std::int32_t unset_lock_location = 34;

QEL_WEAK void omp_unset_lock_(std::int32_t* lock) {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->unset_lock(lock);
  if (*lock == lock_uninitialised)
    lock_misuse(qelrt::error_lock_not_initialised, &unset_lock_location);
  // A free lock and a garbage value alike are not held.
  if (*lock != lock_set) lock_misuse(qelrt::error_lock_wrong_state, &unset_lock_location);
  *lock = lock_unset;
}
