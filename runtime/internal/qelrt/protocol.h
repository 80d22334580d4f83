// The reading/writing protocol of a held unit: the runtime's record
// transfers and libqel's character and positioning routines both go
// through these operations, so that they can be mixed on one unit. Only
// they change a unit's state bits and buffer marks. libqel's inline byte
// path reads the record itself, and while the unit is already reading (or
// free to write) it only moves the cursor over the read-ahead or puts a
// byte into the unit's stream; everything else is asked of these.
//
// Internal to libqelrt and libqel, which reaches them through the private
// version node; never installed.
//
// The conventions, one for every operation and both transfer paths:
// - the unit is held and open, with the access the operation needs (the
//   callers check that, and refuse with their own numbers);
// - an operation gives 0 or an error number, and a read that meets the end
//   of the file end_of_file; errno is the caller's again unless it failed;
// - a host call that a signal interrupted (EINTR) did nothing and is made
//   again, whatever the handler's flags: no read or write of a descriptor
//   or of a stream the runtime made, and no read of any stream, gives
//   EINTR. A write into a stream the runtime did not make (a standard
//   stream, or one made for the program on the unit's descriptor) is the
//   C library's: glibc drops its stream buffer when such a write is
//   interrupted, so that failure is reported as it came, never made again
//   over lost output.
//
// Buffer marks: in reading state the buffer holds [data_start, data_end)
// taken from the file and the cursor marks the next unconsumed byte; in
// writing state [data_start, data_end) is output not yet on the file and
// the cursor is where the next byte goes. Neither state: the buffer is
// empty. On the stream path read-ahead is the stream's, not the buffer's.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "qelrt/unit_record.h"

namespace qelrt::protocol {

// The status of a read that met the end of the file before any byte.
inline constexpr int end_of_file = -1;

// The errno of a host call that failed, which may not have set it: never 0.
inline int host_failure() { return errno != 0 ? errno : EIO; }

// The origins a seek takes: 0, 1 or 2 (Linux would take 3 and 4 as
// SEEK_DATA and SEEK_HOLE on a descriptor; a stream refuses them).
inline bool is_seek_origin(int from) {
  return from == SEEK_SET || from == SEEK_CUR || from == SEEK_END;
}

// The largest position of the host's 64-bit positioning calls; 32-bit
// ones take 2147483647.
inline constexpr std::int64_t largest_wide_position = std::numeric_limits<std::int64_t>::max();

// Enters reading state: pending output goes to the file first (the unit
// buffer's and the stream's), and the buffer is made. The reading bit is
// set before the buffer is made, so ENOMEM leaves it set.
int begin_reading(unit_record& unit);

// The next byte of a unit in reading state into byte: from the read-ahead,
// else the buffer refilled by one read of the descriptor, else the
// stream's next byte. Clears the stream's end and error marks it meets.
int fill(unit_record& unit, char& byte);

// The next byte of a stream that no unit of the runtime holds (the host's
// standard input, when getc_ has no default input unit), as fill takes a
// stream's: the caller holds the stream's lock.
int read_byte(std::FILE* stream, char& byte);

// Enters writing state for output through the unit buffer (the runtime's
// records): read-ahead is given back, output the file refused and kept is
// written first, and the buffer is made.
int begin_writing(unit_record& unit);

// Moves the file back over the read-ahead of a unit in reading state, so
// that output goes where the reader stopped, and leaves reading state with
// the buffer empty. A stream is always repositioned (stdio needs a seek
// between reading and writing); a descriptor only over unread bytes.
// Changes nothing when it fails.
int give_back_read_ahead(unit_record& unit);

// Writes one byte at the unit's position, past the unit buffer: output the
// buffer holds goes first, and read-ahead is given back (the unit is then
// in writing state). On the stream path the byte goes into the stream; on
// the descriptor path straight to the file, with no buffer made.
int put_byte(unit_record& unit, char byte);

// Whether flush may have output to push: the unit is writing or keeps
// refused output, or its stream holds output.
bool output_pending(const unit_record& unit);

// Writes the unit buffer's pending output, then the stream's (as
// __f90_flush_unit_r). What the file refused stays kept, and is reported.
int flush(unit_record& unit);

// Positions the unit offset bytes from from (0, 1 or 2; 1 counts from the
// logical position, as tell gives it). Pending output is written first and
// the writing bit cleared even when the seek then fails; a seek that
// succeeds leaves neither state, the buffer empty, the seek bits clear and
// the position counter 0. A position beyond largest_position fails with
// EOVERFLOW and leaves the file where it was.
int seek(unit_record& unit, std::int64_t offset, int from,
         std::int64_t largest_position = largest_wide_position);

// The logical position of the unit (the file's, less the read-ahead, plus
// the buffer's pending output), or minus an error number: EOVERFLOW where
// the file's position or the logical one is beyond largest_position.
// Changes nothing in the unit.
std::int64_t tell(const unit_record& unit, std::int64_t largest_position = largest_wide_position);

}  // namespace qelrt::protocol
