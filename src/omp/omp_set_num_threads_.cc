#include <cstdint>

#include "frame/version.h"

// Accepted and ignored, without reading the argument: the queries keep
// answering as a one-thread program.
QEL_WEAK void omp_set_num_threads_(const std::int32_t* /*threads*/) {}
