// The reading/writing protocol of a held unit (qelrt/protocol.h), and the
// flushes of the runtime's own that it rests on.
#include "qelrt/protocol.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>

#include "export.h"
#include "fault_injection.h"
#include "kept_output.h"
#include "qelrt/errno_kept.h"
#include "runtime.h"

namespace qelrt {

namespace {

// What the library put into the unit's stream and stdio still holds.
bool stream_output_waits(const unit_entry& entry) {
  return entry.stream != nullptr && __fpending(entry.stream) > 0;
}

// Output in the unit buffer (in writing state), not yet on the file.
bool buffer_holds_output(const unit_entry& entry) {
  return (entry.state & unit_writing) != 0 && entry.data_start < entry.data_end;
}

// Bytes taken from the file in reading state and not yet consumed.
std::int64_t read_ahead(const unit_entry& entry) {
  if ((entry.state & unit_reading) == 0 || entry.cursor >= entry.data_end) return 0;
  return entry.data_end - entry.cursor;
}

// Bytes written in writing state and not yet on the file.
std::int64_t output_in_buffer(const unit_entry& entry) {
  if ((entry.state & unit_writing) == 0 || entry.data_start >= entry.cursor) return 0;
  return entry.cursor - entry.data_start;
}

// What the library put into the stream itself. A stream of the runtime's
// keeps in the unit buffer what the file refused, and this call reports it:
// the stream's own error mark would only make a later read at the end of
// the file look like a failure.
int flush_stream(unit_entry& entry) {
  if (entry.stream == nullptr) return 0;
  const int status = keeping_errno([&entry] {
    errno = 0;
    return fflush_unlocked(entry.stream) == 0 ? 0 : protocol::host_failure();
  });
  if (on_kept_stream(entry)) clearerr_unlocked(entry.stream);
  return status;
}

// The unit buffer's output, then the stream's.
int write_out(unit_entry& entry) {
  if (int status = write_pending_output(entry); status != 0) return status;
  return flush_stream(entry);
}

int give_back(unit_entry& entry) {
  const std::int64_t unread = read_ahead(entry);
  if (entry.stream != nullptr) {
    if (fseeko64(entry.stream, -unread, SEEK_CUR) != 0) return protocol::host_failure();
  } else if (unread != 0) {
    if (lseek64(entry.fd, -unread, SEEK_CUR) == -1) return protocol::host_failure();
  }
  // The bytes given back are input: a later flush must not write them out.
  empty_buffer(entry);
  entry.state &= ~unit_reading;
  return 0;
}

// The file position, not corrected for the buffer, or -1 with errno set.
std::int64_t file_position(const unit_entry& entry) {
  return entry.stream != nullptr ? ftello64(entry.stream) : lseek64(entry.fd, 0, SEEK_CUR);
}

int reposition(const unit_entry& entry, std::int64_t offset, int from) {
  if (entry.stream != nullptr) return fseeko64(entry.stream, offset, from);
  return lseek64(entry.fd, offset, from) == -1 ? -1 : 0;
}

// Moves the file to offset from from. A target beyond largest is refused
// with EOVERFLOW and the file goes back where it was; only one from the
// end is not known before the move.
int move_file(const unit_entry& entry, std::int64_t offset, int from, std::int64_t largest) {
  const bool bounded = from == SEEK_END && largest < protocol::largest_wide_position;
  const std::int64_t before = bounded ? file_position(entry) : 0;
  if (before < 0 || reposition(entry, offset, from) != 0) return protocol::host_failure();
  if (!bounded || file_position(entry) <= largest) return 0;
  reposition(entry, before, SEEK_SET);
  return EOVERFLOW;
}

std::int64_t logical_position(const unit_entry& entry, std::int64_t largest) {
  std::int64_t position = file_position(entry);
  if (position < 0) {
    const int status = protocol::host_failure();
    if (entry.stream != nullptr) clearerr_unlocked(entry.stream);
    return -status;
  }
  // The file's own position is refused past largest, as the host's 32-bit
  // calls refuse it.
  if (position > largest) return -EOVERFLOW;
  position += output_in_buffer(entry) - read_ahead(entry);
  return position > largest ? -EOVERFLOW : position;
}

}  // namespace

// Read-ahead is input, never output: a unit in reading state writes nothing.
int write_pending_output(unit_entry& entry) {
  if (entry.buffer_base == nullptr || entry.data_start >= entry.data_end) return 0;
  if ((entry.state & unit_reading) != 0) return 0;
  auto count = static_cast<std::size_t>(entry.data_end - entry.data_start);
  std::size_t written = 0;
  int status = 0;
  if (entry.stream != nullptr && !on_kept_stream(entry)) {
    errno = 0;
    written = fwrite_unlocked(entry.data_start, 1, count, entry.stream);
    if (written < count) status = protocol::host_failure();
  } else {
    status = write_all(entry.fd, entry.data_start, count, written);
  }
  // What reached the file is never written again by a later flush; what it
  // refused stays, kept.
  entry.data_start += written;
  if (status != 0) {
    entry.state |= unit_output_kept;
    return status;
  }
  empty_buffer(entry);
  entry.state &= ~unit_output_kept;
  return 0;
}

std::int32_t flush_unit(unit_entry& entry) {
  if (std::int32_t injected = fault_injection::flush_failure_status(); injected != 0)
    return injected;
  return write_out(entry);
}

std::int32_t flush_open_unit(unit_entry& entry) {
  if ((entry.state & unit_writing) != 0) return flush_unit(entry);
  return flush_stream(entry);
}

namespace protocol {

QELRT_EXPORT int begin_reading(unit_record& unit) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry] {
    if ((entry.state & unit_writing) != 0) {
      if (int status = flush_unit(entry); status != 0) return status;
      entry.state &= ~unit_writing;
    } else if ((entry.state & unit_reading) == 0 && stream_output_waits(entry)) {
      // Out before the stream reads, while a refusal can still be kept.
      if (int status = flush_unit(entry); status != 0) return status;
    }
    if ((entry.state & unit_reading) == 0) {
      empty_buffer(entry);
      entry.state |= unit_reading;
    }
    return ensure_buffer(entry) ? 0 : ENOMEM;
  });
}

QELRT_EXPORT int fill(unit_record& unit, char& byte) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry, &byte] {
    if (entry.cursor < entry.data_end) {
      byte = *entry.cursor++;
      return 0;
    }
    if (entry.stream != nullptr) return read_stream_byte(entry.stream, byte);
    if (int status = refill_buffer(entry); status != 0) return status;
    byte = *entry.cursor++;
    return 0;
  });
}

QELRT_EXPORT int read_byte(std::FILE* stream, char& byte) {
  return keeping_errno([stream, &byte] { return read_stream_byte(stream, byte); });
}

QELRT_EXPORT int begin_writing(unit_record& unit) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry] {
    const bool was_writing = (entry.state & unit_writing) != 0;
    if ((entry.state & unit_reading) != 0) {
      if (int status = give_back(entry); status != 0) return status;
    } else if (!was_writing) {
      // Neither reading nor writing: whatever the buffer holds is stale.
      empty_buffer(entry);
    }
    // Nothing more is taken while output the file refused is kept: it goes
    // first, or the refusal is reported again. The buffer of a stream of the
    // runtime's goes to the descriptor past the stream, so the stream is
    // flushed before the buffer takes anything: what the library put into it
    // goes out, and what it read ahead (after a seek, say) is given back, so
    // that the descriptor is at the unit's position.
    if ((entry.state & unit_output_kept) != 0 ||
        (on_kept_stream(entry) && (!was_writing || stream_output_waits(entry))))
      if (int status = write_out(entry); status != 0) return status;
    entry.state |= unit_writing;
    return ensure_buffer(entry) ? 0 : ENOMEM;
  });
}

QELRT_EXPORT int give_back_read_ahead(unit_record& unit) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry] { return give_back(entry); });
}

QELRT_EXPORT int put_byte(unit_record& unit, char byte) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry, byte] {
    if ((entry.state & unit_writing) != 0) {
      // The runtime's records in the buffer come before the byte.
      if (buffer_holds_output(entry))
        if (int status = flush_unit(entry); status != 0) return status;
    } else if ((entry.state & unit_reading) != 0) {
      // The byte goes right after the last one read.
      if (int status = give_back(entry); status != 0) return status;
      entry.state |= unit_writing;
    }
    if (entry.stream != nullptr)
      return putc_unlocked(byte, entry.stream) == EOF ? host_failure() : 0;
    std::size_t written = 0;
    return write_all(entry.fd, &byte, 1, written);
  });
}

QELRT_EXPORT bool output_pending(const unit_record& unit) {
  return (unit.state & (unit_writing | unit_output_kept)) != 0 ||
         stream_output_waits(static_cast<const unit_entry&>(unit));
}

QELRT_EXPORT int flush(unit_record& unit) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry] { return flush_unit(entry); });
}

QELRT_EXPORT int seek(unit_record& unit, std::int64_t offset, int from,
                      std::int64_t largest_position) {
  unit_entry& entry = *entry_of(&unit);
  return keeping_errno([&entry, offset, from, largest_position]() mutable {
    // Pending output goes to the file first, what the library put into the
    // stream included, so that the seek itself writes nothing.
    if (buffer_holds_output(entry) || stream_output_waits(entry))
      if (int status = flush_unit(entry); status != 0) return status;
    entry.state &= ~unit_writing;
    if (!is_seek_origin(from)) return EINVAL;
    if (from == SEEK_CUR) {
      // Made absolute from the logical position, as tell gives it: a stream
      // may count from a position of its own that its writes left stale
      // (glibc's custom streams do, after output). A target before the start
      // is refused here; one beyond the largest position cannot be held.
      const std::int64_t here = logical_position(entry, largest_wide_position);
      if (here < 0) return static_cast<int>(-here);
      if (__builtin_add_overflow(here, offset, &offset)) return EOVERFLOW;
      if (offset < 0) return EINVAL;
      from = SEEK_SET;
    }
    if (offset > largest_position) return EOVERFLOW;
    if (int status = move_file(entry, offset, from, largest_position); status != 0) return status;
    entry.position = 0;
    entry.state &= ~(unit_seek_cleared | unit_reading | unit_writing);
    empty_buffer(entry);
    return 0;
  });
}

QELRT_EXPORT std::int64_t tell(const unit_record& unit, std::int64_t largest_position) {
  errno_kept kept;
  const std::int64_t position =
      logical_position(static_cast<const unit_entry&>(unit), largest_position);
  if (position < 0) kept.failure(static_cast<int>(-position));
  return position;
}

}  // namespace protocol

}  // namespace qelrt

using namespace qelrt;

extern "C" QELRT_EXPORT std::int32_t __f90_flush_unit_r(unit_record* unit) {
  return keeping_errno([unit] { return flush_unit(*entry_of(unit)); });
}
