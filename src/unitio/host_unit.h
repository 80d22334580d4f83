// The unit routines on a unit of the program's own Fortran runtime: one it
// opened with OPEN, or its preconnected 0, 5 and 6. Each operation gives
// not_open_there when the process has no such runtime or the runtime does
// not have the unit open; the caller then goes on as for a unit that is not
// open. gfortran's units are served here; the character transfers go on to
// flang's (unitio/flang_unit.h) for a unit gfortran does not have.
//
// The library's checks keep their order and numbers: 1029 and 1028 for a
// unit not opened for reading or writing (from the descriptor's access
// mode), -1 at end of file with CH unchanged. Read-ahead that the runtime
// holds for its own READ is given back to the file before a character is
// read, where the unit can be positioned.
#pragma once

#include <cstdint>
#include <limits>

#include "frame/status.h"
#include "frame/width.h"
#include "unitio/unit_protocol.h"

// What a descriptor was opened for, as a unit's readable and writable bits
// (none when it is not open); errno is left alone.
std::uint32_t descriptor_access(int descriptor);

// Not a status any routine returns.
inline constexpr int not_open_there = std::numeric_limits<int>::min();

int host_read_character(std::int32_t unit, char* ch, hidden_length ch_len,
                                       end_mark mark);
int host_write_character(std::int32_t unit, const char* ch,
                                        hidden_length ch_len);
// 0: the runtime's flush reports nothing.
int host_flush(std::int32_t unit);
int host_seek(std::int32_t unit, std::int64_t offset, int from,
                             offset_width width);
// The logical position, or minus an error number (not_open_there too).
std::int64_t host_tell(std::int32_t unit, offset_width width);

// The status of an operation above, or EBADF (stored in errno) for a unit
// that is not open anywhere.
inline int or_not_open(int status) {
  return status != not_open_there ? status : errno_status(EBADF);
}

// A position of host_tell, or minus EBADF (stored in errno) likewise.
inline std::int64_t or_not_open(std::int64_t position) {
  return position != not_open_there ? position : -errno_status(EBADF);
}
