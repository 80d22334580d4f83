// The program's own Fortran runtime (gfortran's libgfortran), when the
// process has one: the units it opened with OPEN and its preconnected 0, 5
// and 6 are reached through its exported, versioned entry points, looked up
// once at run time. libqel has no link dependency on it, so a C program
// without a Fortran runtime simply has none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/published_search.h"

struct host_fortran_runtime {
  // The unit's descriptor, or -1 when the unit is not open.
  std::int32_t (*unit_descriptor)(const std::int32_t* unit);
  // One character: 0, or -1 at end of file, on error and on a unit not open.
  std::int32_t (*get_character)(const std::int32_t* unit, char* ch, std::size_t ch_len);
  // One character: 0, or -1 on error and on a unit not open.
  std::int32_t (*put_character)(const std::int32_t* unit, const char* ch, std::size_t ch_len);
  // Writes a unit's buffered output; a null unit flushes every unit.
  void (*flush)(const std::int32_t* unit);
  // Positions the unit at its logical position plus offset (whence 1), or
  // from the start (0) or end (2); status 0 or non-zero.
  void (*seek)(const std::int32_t* unit, const std::int64_t* offset, const std::int32_t* whence,
               std::int32_t* status);
  // The logical position (what the unit has read ahead is not counted), or
  // -1 for a unit that is not open or cannot be positioned.
  std::int64_t (*tell)(const std::int32_t* unit);
};

namespace host_runtime_search {
extern published_search<host_fortran_runtime> gfortran;
[[gnu::cold]] const host_fortran_runtime* search();
}  // namespace host_runtime_search

// The process's Fortran runtime, or null when it has none. Searched for on
// the first call; later calls read one flag.
inline const host_fortran_runtime* find_host_fortran_runtime() {
  bool settled = false;
  const host_fortran_runtime* const found = host_runtime_search::gfortran.published(settled);
  return settled ? found : host_runtime_search::search();
}

// Writes the buffered output of every unit of the program's own Fortran
// runtime, gfortran's or flang's (before the process is duplicated, runs a
// command or ends).
void flush_host_units();

// The descriptor of a unit that the process's Fortran runtime has open, or
// -1 (also when there is no such runtime).
inline int host_unit_descriptor(std::int32_t unit) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  return host != nullptr ? host->unit_descriptor(&unit) : -1;
}
