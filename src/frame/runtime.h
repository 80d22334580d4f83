// The Fortran I/O runtime that owns the logical units, as the routines see
// it: its operations (the unit record and its state bits are in
// qelrt/unit_record.h).
#pragma once

#include <qelrt/unit.h>

// Whether the runtime has been initialised (it publishes the flag with
// release order once its units exist).
inline bool runtime_initialised() {
  return __atomic_load_n(&__f90_initio_done, __ATOMIC_ACQUIRE) != 0;
}

// Initialises the runtime unless that is done: 0 or the runtime's number.
inline std::int32_t initialise_runtime() { return runtime_initialised() ? 0 : __f90_initio_r(); }
