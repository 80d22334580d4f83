// A library named as an OpenMP runtime is, with only one of its routines.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t omp_get_num_threads_() { return 42; }
