// The units of both runtimes, the program's own Fortran runtime (gfortran's
// or flang's) and ours, brought to the file before the process is
// duplicated, runs a command or ends: nothing is written twice or lost, and
// output keeps the order of the program's statements. The program's
// runtime is reached through helper threads (process/forked_child.h), so
// that a flush point inside a statement of the same thread does not wait
// for the unit that statement holds.
#pragma once

#include "frame/runtime.h"
#include "process/forked_child.h"
#include "unitio/unit_dispatch.h"

inline void flush_program_runtime_units() {
  watch_forks();
  if (forked_from_threads())
    flush_program_units_in_forked_child();
  else
    flush_program_units_around_held();
}

inline void flush_every_unit() {
  flush_program_runtime_units();
  __f90_flush_all();
}

inline void finish_every_unit() {
  flush_program_runtime_units();
  __f90_cleanup();
}
