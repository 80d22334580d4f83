// The units of both runtimes, the program's own Fortran runtime (gfortran's
// or flang's) and ours, brought to the file before the process is
// duplicated, runs a command or ends: nothing is written twice or lost, and
// output keeps the order of the program's statements. In a child forked
// while its parent had other threads, the program's runtime is reached as
// process/forked_child.h says.
#pragma once

#include "frame/runtime.h"
#include "process/forked_child.h"
#include "unitio/unit_dispatch.h"

inline void flush_program_runtime_units() {
  watch_forks();
  if (forked_from_threads())
    flush_program_units_in_forked_child();
  else
    flush_program_units();
}

inline void flush_every_unit() {
  flush_program_runtime_units();
  __f90_flush_all();
}

inline void finish_every_unit() {
  flush_program_runtime_units();
  __f90_cleanup();
}
