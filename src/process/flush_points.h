// The units of both runtimes, the program's own Fortran runtime (gfortran's
// or flang's) and ours, brought to the file before the process is
// duplicated, runs a command or ends: nothing is written twice or lost, and
// output keeps the order of the program's statements.
#pragma once

#include "frame/host_runtime.h"
#include "frame/runtime.h"

inline void flush_every_unit() {
  flush_host_units();
  __f90_flush_all();
}

inline void finish_every_unit() {
  flush_host_units();
  __f90_cleanup();
}
