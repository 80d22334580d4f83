#include <cstdint>

#include "frame/version.h"

// LOGICAL false: a one-thread program.
QEL_WEAK std::int32_t omp_get_dynamic_() { return 0; }
