/*
 * Does the transfers and positioning of a held unit through the runtime's protocol. Access bits
 * and CH's length are checked before a transfer reaches the protocol. The caller keeps the hold,
 * except in read_stream_refilling, which ends it.
 */
#include "unitio/unit_protocol.h"

namespace {

// A status of the protocol as the routines give it: a failure is also in
// errno.
int routine_status(int status) { return status > 0 ? errno_status(status) : status; }

}  // namespace

// The hold's stream is the unit's: the protocol takes it from the unit.
int read_stream_refilling(unit_record& unit, bool locked, std::FILE*, char* ch) {
  // The fast path found the unit already reading, so begin_reading is not needed; the hold must
  // last until the byte is taken.
  const int status = qelrt::protocol::fill(unit, *ch);
  qelrt::end_direct_hold(&unit, locked);
  return routine_status(status);
}

int read_character(unit_record& unit, char* ch, hidden_length ch_len, end_mark mark) {
  if ((unit.state & unit_readable) == 0) return errno_status(error_not_readable);
  if (ch_len <= 0) return 0;
  if (const int status = qelrt::protocol::begin_reading(unit); status != 0)
    return errno_status(status);
  const int status = qelrt::protocol::fill(unit, *ch);
  // CH is marked after an error number too, not only at end of file.
  if (status != 0) mark_end(ch, mark);
  return routine_status(status);
}

int write_character(unit_record& unit, const char* ch, hidden_length ch_len) {
  if ((unit.state & unit_writable) == 0) return errno_status(error_not_writable);
  if (ch_len <= 0) return 0;
  return routine_status(qelrt::protocol::put_byte(unit, *ch));
}

int flush_output(unit_record& unit) {
  if (!qelrt::protocol::output_pending(unit)) return 0;
  return routine_status(qelrt::protocol::flush(unit));
}

int seek_unit(unit_record& unit, std::int64_t offset, int from, offset_width width) {
  return routine_status(qelrt::protocol::seek(unit, offset, from, largest_position(width)));
}

std::int64_t tell_unit(const unit_record& unit, offset_width width) {
  const std::int64_t position = qelrt::protocol::tell(unit, largest_position(width));
  // A position of -9 puts 9 in errno and is still returned as -9.
  if (position < 0) errno = static_cast<int>(-position);
  return position;
}
