/*
 * Answers with the constant 1, the processor count of a one-thread program.
 */
#include <cstdint>

#include "frame/version.h"

QEL_WEAK std::int32_t omp_get_num_procs_() { return 1; }
