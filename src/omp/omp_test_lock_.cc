#include <cstdint>

#include "frame/version.h"
#include "omp/omp_lock.h"
#include "omp/openmp_runtime.h"

// The runtime names this routine by this code in a misuse report.
static constexpr std::int32_t test_lock_location = 35;

// LOGICAL true when it took the free lock, false when the lock is already
// set; unlike omp_set_lock_, a garbage value counts as not initialised.
QEL_WEAK std::int32_t omp_test_lock_(std::int32_t* lock) {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->test_lock(lock);
  if (*lock == lock_unset) {
    *lock = lock_set;
    return 1;
  }
  if (*lock == lock_set) return 0;
  lock_misuse(qelrt::error_lock_not_initialised, &test_lock_location);
}
