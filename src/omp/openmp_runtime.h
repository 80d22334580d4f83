// The process's own OpenMP runtime, when it has one. A program built with
// -fopenmp that links this library before its runtime binds the omp_
// routines to ours; they must then hand every call to the runtime, or its
// threads would all see thread 0 of 1 and its locks would exclude nobody.
#pragma once

#include <cstdint>

#include "frame/published_search.h"

// The runtime's routines of the same Fortran names. The lock variable is
// the runtime's own, of its own kind: it is passed through, never read.
struct openmp_runtime {
  std::int32_t (*get_num_threads)();
  std::int32_t (*get_max_threads)();
  std::int32_t (*get_thread_num)();
  std::int32_t (*get_num_procs)();
  std::int32_t (*in_parallel)();
  std::int32_t (*get_dynamic)();
  std::int32_t (*get_nested)();
  void (*set_num_threads)(const std::int32_t* threads);
  void (*set_dynamic)(const std::int32_t* enabled);
  void (*set_nested)(const std::int32_t* enabled);
  void (*init_lock)(void* lock);
  void (*destroy_lock)(void* lock);
  void (*set_lock)(void* lock);
  void (*unset_lock)(void* lock);
  std::int32_t (*test_lock)(void* lock);
};

extern published_search<openmp_runtime> openmp_runtime_found;

// The runtime, or null in a process without one, where the routines act as
// those of a one-thread program. Looked up on the first call from any
// thread and kept for the life of the process, so that a lock is never
// begun by one side and ended by the other; later calls read one flag. A
// runtime the process has but the dynamic linker cannot open at that
// moment (it failed to allocate) is not taken for none: the call tries
// again a while, and is then answered as in a one-thread program, and the
// next call looks again.
inline const openmp_runtime* real_openmp_runtime() { return openmp_runtime_found.find(); }
