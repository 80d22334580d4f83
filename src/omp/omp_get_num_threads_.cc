/*
 * Answers with the constant 1, the team size of a one-thread program.
 */
#include <cstdint>

#include "frame/version.h"

QEL_WEAK std::int32_t omp_get_num_threads_() { return 1; }
