// Streams of the units the runtime connects: stdio streams whose writes
// never drop output. The C library's own streams throw their buffer away
// after a failed write (an interrupted one included); these retry an
// interrupted write and keep what the file refused, to write it at the next
// flush and report the refusal there until it is written.
#pragma once

#include <cstdio>

#include "unit_entry.h"

namespace qelrt {

// A stream on fd for the unit, in a stdio mode ("r", "w", "r+"); null with
// errno on failure. The stream never closes fd: the unit does.
std::FILE* open_kept_stream(unit_entry& entry, int fd, const char* mode);

// For a unit on such a stream: writes what the file refused before, and
// gives 0 once nothing is kept, else the file's error number. A unit on any
// other stream keeps nothing.
int write_kept_output(unit_entry& entry);

}  // namespace qelrt
