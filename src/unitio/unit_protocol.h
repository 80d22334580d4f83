// The routines that transfer single characters or position a held unit of
// our runtime, on the runtime's reading/writing protocol (qelrt/protocol.h),
// so that they, and the runtime's own record READ and WRITE, can be mixed
// on one unit. Only the fast paths below read the unit record inline: they
// take a byte from the read-ahead or the unit's stream, or put one into
// the stream, while the unit is already in that state; every change of
// state, every refill and every mark the buffer moves beyond that is the
// protocol's.
//
// Pending output of a unit is what its buffer holds in writing state and,
// on the stream path, what the library put into the stream and stdio still
// holds (character output does not set the writing bit). Both count when a
// read follows and when flush_ asks whether there is output to push.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "frame/status.h"
#include "frame/width.h"
#include "qelrt/glibc_stdio.h"
#include "qelrt/protocol.h"
#include "qelrt/unit_record.h"
#include "unitio/unit_terms.h"

// A position as a routine of that width gives it back: the position, or
// minus EOVERFLOW (left in errno) where a narrow one cannot hold it.
inline std::int64_t position_in(offset_width width, std::int64_t position) {
  if (position > largest_position(width)) return -errno_status(EOVERFLOW);
  return position;
}

// FROM of the positioning routines: 0, 1 or 2.
using qelrt::protocol::is_seek_origin;

// The host's errno after a call that failed, never 0.
using qelrt::protocol::host_failure;

// The status of a read at end of file.
using qelrt::protocol::end_of_file;

// Reads one character of a held, open unit into CH (fgetc_, getc_): 0, -1 at
// end of file, or an error number. CH of length 0 holds no byte: nothing is
// read and the unit is not changed.
int read_character(unit_record& unit, char* ch, hidden_length ch_len, end_mark mark);

// Writes the first byte of CH to a held, open unit (fputc_, putc_): 0 or an
// error number. CH of length 0 holds no byte: nothing is written and the
// unit is not changed.
int write_character(unit_record& unit, const char* ch, hidden_length ch_len);

// The fast paths of fgetc_ and fputc_, which need no call of the runtime:
// the unit is held inline (which implies an initialised runtime and a unit
// number that is not negative; in a process with several threads, the
// unit's own lock and not its stream's), is open, and is already reading
// with a byte at hand, or is free to take a byte into its stream. Anything
// else is handed, untouched and released, to the routine's common order,
// which does the whole work; a unit that has no record, or whose record is
// closed, is not ours and goes straight to the routine's path for units
// elsewhere. Neither path attaches a stream.
using read_routine = int (*)(std::int32_t lunit, char* ch, hidden_length ch_len);
using write_routine = int (*)(std::int32_t lunit, const char* ch, hidden_length ch_len);

// The next byte of a unit held inline and reading on its stream, from the
// protocol (fgetc_'s fast path, when none is at hand inline), then the end
// of the hold (qelrt::end_direct_hold): 0, -1 at end of file, or an error
// number.
[[gnu::noinline]] int read_stream_refilling(unit_record& unit, bool locked, std::FILE* stream,
                                            char* ch);

// Runs fast on the unit held inline, with the stream it had at the lookup;
// a unit without a record goes to the path for units elsewhere, and one the
// inline lookup cannot hold to the common order, which the routine gives.
template <auto common_order, auto elsewhere, bool locking, typename Character, typename Fast>
inline int on_unit_held_directly(std::int32_t lunit, Character* ch, hidden_length ch_len,
                                 Fast fast) {
  qelrt::direct_hold hold;
  switch (qelrt::look_up_directly_as<locking>(lunit, hold)) {
    case qelrt::direct_lookup::held:
      break;
    case qelrt::direct_lookup::absent:
      return elsewhere(lunit, ch, ch_len);
    case qelrt::direct_lookup::unknown:
      return common_order(lunit, ch, ch_len);
  }
  return fast(*hold.unit, hold.stream_at_lookup);
}

// A unit held inline that the fast path leaves, released: a closed one
// (its state checked by the fast path together with the rest) is not ours,
// and goes to the path for units elsewhere; an open one to the common order.
template <auto common_order, auto elsewhere, bool locking, typename Character>
inline int leave_fast_path(unit_record& unit, std::int32_t lunit, Character* ch,
                           hidden_length ch_len) {
  // Read afresh, so that the fast path keeps no copy of the state for here.
  const bool open = (__atomic_load_n(&unit.state, __ATOMIC_RELAXED) & unit_open) != 0;
  qelrt::end_direct_hold(&unit, locking);
  return open ? common_order(lunit, ch, ch_len) : elsewhere(lunit, ch, ch_len);
}

// One fast path, for a process with one thread (inline) or with several
// (locking, out of line: the first needs no stack frame).
template <read_routine common_order, read_routine elsewhere, bool locking>
inline int read_character_as(std::int32_t lunit, char* ch, hidden_length ch_len) {
  return on_unit_held_directly<common_order, elsewhere, locking>(
      lunit, ch, ch_len, [&](unit_record& unit, std::FILE* const stream) {
        // Preconnected units may be the program's own runtime's: the common
        // order decides.
        constexpr std::uint32_t ready = unit_open | unit_readable | unit_reading;
        if ((unit.state & (ready | unit_writing | unit_preconnected)) == ready && ch_len > 0) {
          if (unit.cursor < unit.data_end) {
            *ch = *unit.cursor++;
            qelrt::end_direct_hold(&unit, locking);
            return 0;
          }
          if (stream != nullptr) {
            // The unit is held, and with it its stream. A byte in stdio's buffer
            // is taken as its getc takes it; a refill is out of line, once the
            // unit has the buffer that reading gave it.
            if (qelrt::take_buffered_byte(stream, ch)) {
              qelrt::end_direct_hold(&unit, locking);
              return 0;
            }
            if (unit.buffer_base != nullptr)
              return read_stream_refilling(unit, locking, stream, ch);
          }
        }
        return leave_fast_path<common_order, elsewhere, locking>(unit, lunit, ch, ch_len);
      });
}

template <read_routine common_order, read_routine elsewhere>
[[gnu::noinline]] int read_character_locking(std::int32_t lunit, char* ch, hidden_length ch_len) {
  return read_character_as<common_order, elsewhere, true>(lunit, ch, ch_len);
}

template <read_routine common_order, read_routine elsewhere>
inline int read_character_directly(std::int32_t lunit, char* ch, hidden_length ch_len) {
  if (!qelrt::one_thread()) [[unlikely]]
    return read_character_locking<common_order, elsewhere>(lunit, ch, ch_len);
  return read_character_as<common_order, elsewhere, false>(lunit, ch, ch_len);
}

template <write_routine common_order, write_routine elsewhere, bool locking>
inline int write_character_as(std::int32_t lunit, const char* ch, hidden_length ch_len) {
  return on_unit_held_directly<common_order, elsewhere, locking>(
      lunit, ch, ch_len, [&](unit_record& unit, std::FILE* const stream) {
        // Not reading, and no output of the runtime's waiting in the buffer
        // (without a buffer both pointers are null). Character output leaves
        // the writing bit clear: a unit with it set is looked at apart.
        const std::uint32_t state = unit.state;
        constexpr std::uint32_t ready = unit_open | unit_writable;
        constexpr std::uint32_t looked_at = ready | unit_reading | unit_preconnected;
        if ((state & (looked_at | unit_writing)) != ready) [[unlikely]] {
          if ((state & looked_at) != ready || unit.data_start < unit.data_end)
            return leave_fast_path<common_order, elsewhere, locking>(unit, lunit, ch, ch_len);
        }
        if (ch_len <= 0 || stream == nullptr)
          return leave_fast_path<common_order, elsewhere, locking>(unit, lunit, ch, ch_len);
        const int status = putc_unlocked(*ch, stream) == EOF ? host_failure() : 0;
        qelrt::end_direct_hold(&unit, locking);
        return status;
      });
}

template <write_routine common_order, write_routine elsewhere>
[[gnu::noinline]] int write_character_locking(std::int32_t lunit, const char* ch,
                                              hidden_length ch_len) {
  return write_character_as<common_order, elsewhere, true>(lunit, ch, ch_len);
}

template <write_routine common_order, write_routine elsewhere>
inline int write_character_directly(std::int32_t lunit, const char* ch, hidden_length ch_len) {
  if (!qelrt::one_thread()) [[unlikely]]
    return write_character_locking<common_order, elsewhere>(lunit, ch, ch_len);
  return write_character_as<common_order, elsewhere, false>(lunit, ch, ch_len);
}

// Pushes the pending output of a held, open unit to its file (flush_): 0
// or the runtime's number (also in errno); 0 without a flush of the
// runtime's when nothing is pending.
int flush_output(unit_record& unit);

// Positions a held, open unit (fseek_, fseeko64_): 0 or an error number.
int seek_unit(unit_record& unit, std::int64_t offset, int from, offset_width width);

// The logical position of a held, open unit, or minus an error number
// (ftell_, ftello64_). Changes nothing in the unit.
std::int64_t tell_unit(const unit_record& unit, offset_width width);
