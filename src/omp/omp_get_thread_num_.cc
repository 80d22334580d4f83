/*
 * Answers with the constant 0, since OpenMP numbers threads from 0.
 */
#include <cstdint>

#include "frame/version.h"

QEL_WEAK std::int32_t omp_get_thread_num_() { return 0; }
