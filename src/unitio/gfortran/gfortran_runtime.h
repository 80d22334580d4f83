// gfortran's runtime (libgfortran), when the process has one: the units it opened with OPEN and its
// preconnected 0, 5 and 6 are reached through its exported, versioned entry points, looked up once
// at run time. libqel has no link dependency on it, so a C program without a Fortran runtime simply
// has none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/published_search.h"

struct gfortran_runtime {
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

// gfortran's runtime, or null when the process has none. Searched for on
// the first call; later calls read one flag.
extern published_search<gfortran_runtime> gfortran_runtime_found;
inline const gfortran_runtime* find_gfortran_runtime() { return gfortran_runtime_found.find(); }

// gfortran hands out NEWUNIT numbers from -10 down and gives the same
// numbers to the units of its internal READ and WRITE, which its entry
// points cannot take (they crash on them, as on -1 and -2): a number above
// this one is never asked about.
inline constexpr std::int32_t gfortran_first_new_unit = -10;
inline bool gfortran_may_have(std::int32_t unit) {
  return unit >= 0 || unit <= gfortran_first_new_unit;
}
