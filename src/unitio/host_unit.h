// The unit routines on a unit of the program's own Fortran runtime: one it
// opened with OPEN, or its preconnected 0, 5 and 6. Each operation gives
// not_open_there when the process has no such runtime or the runtime does
// not have the unit open; the caller then goes on as for a unit that is not
// open. gfortran's units are served here; the character transfers and the
// positioning go on to flang's (unitio/flang_unit.h) for a unit gfortran
// does not have.
//
// The library's checks keep their order and numbers: 1029 and 1028 for a
// unit not opened for reading or writing (from the descriptor's access
// mode), -1 at end of file with CH unchanged, the read's or write's own
// number when it fails. Read-ahead that the runtime holds for its own READ
// is given back to the file before a character is read or written, where
// the unit can be positioned, inside the runtime's own locked FTELL: with
// several threads on the unit each character moves once, and a READ in
// another thread is never read again.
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
// Writes the unit's pending output (flush_): 0 or the number of the write
// that failed, also one that the runtime made and dropped earlier on a
// device that still refuses writes.
int host_flush(std::int32_t unit);
// Writes the unit's pending output, before a stream takes over its
// descriptor: 0 or the number of the write that failed.
int host_write_pending(std::int32_t unit);
// Writes the unit's pending output, then positions it: 0 or an error number.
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
