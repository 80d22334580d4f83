#include <cstdint>

#include "frame/version.h"
#include "omp/omp_lock.h"

// Whatever the old value, even a set lock.
QEL_WEAK void omp_destroy_lock_(std::int32_t* lock) { *lock = lock_uninitialised; }
