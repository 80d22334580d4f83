// The units of a flang program's runtime: those it opened with OPEN
// (NEWUNIT ones too), and its preconnected 0, 5 and 6. flang keeps its buffers,
// descriptors and positions to itself; what it tells through INQUIRE, and
// its own statements, are all there is to go on. An operation finds a unit
// not open here when the process has no flang runtime or flang does not
// have the unit open. Each is one or two I/O statements of flang's on the
// unit, so none may be reached from inside a statement on the same unit.
//
// Characters pass through flang's statements, after an INQUIRE of the unit:
// a non-advancing formatted WRITE or READ, as the program's own statements
// would transfer them. A newline written ends flang's record (which writes
// it); the end of a record read is a newline, also after a last line that
// has none in the file. Only formatted units with sequential or stream
// access can pass single characters; a unit flang has open in another form
// gives EBADF.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "unitio/unit_provider.h"

// The refusal of a move that a unit's records do not allow: ENOTSUP.
inline constexpr int flang_no_such_move = ENOTSUP;

// Its descriptors: of unit 0, 5 or 6 (2, 0 or 1) while it is still the one
// flang preconnected; flang tells the descriptor of no other unit.
//
// Its positions, in bytes from the start of the file. Where the program has
// flang's own FTELL and FSEEK (flang-22, when it calls one of the
// intrinsics that live with them) every unit it opened with OPEN has one,
// and its preconnected 0, 5 and 6 give EBADF, a unit on a pipe or a
// terminal ESPIPE. Without them only a unit with stream access has one (its
// INQUIRE POS= less 1), any other access gives EBADF.
//
// Its seeks: with EINVAL and EOVERFLOW, as on any unit, the unit stays where
// it was. The end is the size that flang's INQUIRE SIZE= gives. With flang's
// own FSEEK every unit that has a position moves; one open for writing,
// unless for direct access, is first rewound by a REWIND, which ends its
// file where the program's writing left it, as its own REWIND would.
// Without FSEEK only an unformatted unit with stream access moves, as the
// program's own READ (or, on a unit open only for writing, WRITE) with POS=
// would, one that transfers nothing; any other unit of flang's gives EBADF.
struct flang_units {
  QEL_UNIT_PROVIDER_OPERATIONS;
  static unit_outcome file_name(std::int32_t unit, char* name, std::size_t size);
  static constexpr bool gives_streams = false;
  static constexpr bool keeps_standard_streams = true;
};
