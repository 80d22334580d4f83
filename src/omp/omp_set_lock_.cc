#include <cstdint>

#include "frame/version.h"
#include "omp/omp_lock.h"
#include "omp/openmp_runtime.h"

// The runtime names this routine by this code in a misuse report.
static constexpr std::int32_t set_lock_location = 33;

// Takes the lock; a garbage value counts as free.
QEL_WEAK void omp_set_lock_(std::int32_t* lock) {
  if (const openmp_runtime* real = real_openmp_runtime()) return real->set_lock(lock);
  if (*lock == lock_uninitialised)
    lock_misuse(qelrt::error_lock_not_initialised, &set_lock_location);
  // With one thread nobody else could ever release it.
  if (*lock == lock_set) lock_misuse(qelrt::error_lock_wrong_state, &set_lock_location);
  *lock = lock_set;
}
