// The character routines on a unit of a flang program's runtime: one it
// opened with OPEN, or its preconnected 0, 5 and 6. flang keeps its
// buffers to itself, so each character passes through one of its own
// statements, after an INQUIRE of the unit: a non-advancing formatted WRITE
// or READ, as the program's own statements would transfer it. A newline
// written ends flang's record (which writes it); the end of a record read
// is a newline, also after a last line that has none in the file.
//
// Only formatted units with sequential or stream access can pass single
// characters; a unit flang has open in another form gives EBADF. Each
// operation gives not_open_there when the process has no flang runtime or
// flang does not have the unit open.
#pragma once

#include <cstdint>

#include "frame/width.h"
#include "unitio/host_unit.h"
#include "unitio/unit_protocol.h"

int flang_read_character(std::int32_t unit, char* ch, hidden_length ch_len, end_mark mark);
int flang_write_character(std::int32_t unit, const char* ch, hidden_length ch_len);
