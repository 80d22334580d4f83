// Streams of the units the runtime connects: stdio streams whose writes
// never drop output that a call was told was accepted. The C library's own
// streams throw their buffer away after a failed write (an interrupted one
// included); these retry an interrupted write, and what the file refuses of
// their buffer is kept in the unit buffer as pending output, in writing
// state. While it is kept nothing more is accepted: every write, flush,
// read or seek on the unit writes it first or reports the refusal again.
//
// The bound: a stream's stdio buffer is the unit's buffer size (the size
// chosen at connection, 4096 by default), so what one refusal leaves kept,
// and so what a unit ever keeps, is at most that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "unit_entry.h"

namespace qelrt {

// A stream on fd for the unit, in a stdio mode ("r", "w", "r+"), with a
// stdio buffer of buffer_size bytes; null with errno on failure (fd is then
// left open). fileno of the stream is fd where stdio lets it be set (else
// -1), and closing the stream closes fd, as with a stream of fdopen.
std::FILE* open_kept_stream(unit_entry& entry, int fd, const char* mode, std::uint32_t buffer_size);

// Whether the unit's stream is one that open_kept_stream made. Its pending
// output in the unit buffer is written straight to the descriptor, never
// through the stream.
inline bool on_kept_stream(const unit_entry& entry) {
  return entry.kept_output != nullptr && entry.stream != nullptr;
}

}  // namespace qelrt
