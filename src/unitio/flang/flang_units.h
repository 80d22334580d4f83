// The units of a flang program's runtime: those it opened with OPEN
// (NEWUNIT ones too), and its preconnected 0, 5 and 6. flang keeps its buffers,
// descriptors and positions to itself; what it tells through INQUIRE, and
// its own statements, are all there is to go on. An operation finds a unit
// not open here when the process has no flang runtime or flang does not
// have the unit open. Each is one or two I/O statements of flang's on the
// unit, so none may be reached from inside a statement on the same unit.
//
// Characters pass through flang's statements, after an INQUIRE NEXTREC= of
// the unit: a non-advancing formatted WRITE (whose format is the character)
// or READ, or on an unformatted stream unit an unformatted one of one byte,
// as the program's own statements would transfer them. A newline written to a formatted unit
// ends flang's record (which writes it); the end of a record read is a
// newline, also after a last line that has none in the file. Sequential
// unformatted and direct-access units give EBADF.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "unitio/flang/flang_runtime.h"
#include "unitio/unit_provider.h"

// The refusal of a move that a unit's records do not allow (and of the end
// of a sequential unit open only for writing): ENOTSUP.
inline constexpr int flang_no_such_move = ENOTSUP;

// Its descriptors: where the program has flang's own FNUM (flang-22, when
// it calls one of the intrinsics that live with it), every open unit's;
// else only of unit 0, 5 or 6 (2, 0 or 1) while it is still the one flang
// preconnected. Its file names (file_name, for fstat_): INQUIRE NAME=.
//
// Its positions, in bytes from the start of the file: INQUIRE POS= less 1
// on every unit it opened with OPEN; its preconnected 0, 5 and 6 give
// EBADF. Where the program has flang's own FTELL and FSEEK, those, and a
// unit on a pipe or a terminal gives ESPIPE.
//
// Its seeks: with EINVAL and EOVERFLOW, as on any unit, the unit stays where
// it was. The end is the size that flang's INQUIRE SIZE= gives. With flang's
// own FSEEK every unit that has a position moves; one open for writing,
// unless for direct access, is first rewound by a REWIND, which ends its
// file where the program's writing left it, as its own REWIND would.
// Without FSEEK an unformatted stream unit moves anywhere, as the program's
// own READ (or, on a unit open only for writing, WRITE) with POS= would,
// one that transfers nothing; a formatted sequential or stream unit, or a
// sequential unformatted one, moves to its start and stays where it is, and
// a formatted sequential unit open for reading moves to its end; any other
// move gives flang_no_such_move, a direct-access unit EBADF.
struct flang_units {
  QEL_UNIT_PROVIDER_OPERATIONS;
  // Not in a process without flang's runtime.
  static bool may_have(std::int32_t) { return flang_program(); }
  static unit_outcome file_name(std::int32_t unit, char* name, std::size_t size);
  static constexpr bool gives_streams = false;
  static constexpr bool keeps_standard_streams = true;
};
