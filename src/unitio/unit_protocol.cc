#include "unitio/unit_protocol.h"

#include <stdio_ext.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include "frame/file32.h"

namespace {

// Output that the library put into the unit's stream and stdio still holds.
bool stream_output_pending(const unit_record& unit) {
  return unit.stream != nullptr && __fpending(unit.stream) > 0;
}

int flush_through_runtime(unit_record& unit) {
  const std::int32_t status = __f90_flush_unit_r(&unit);
  return status != 0 ? errno_status(status) : 0;
}

// Bytes taken from the file in reading state and not yet consumed.
std::int64_t read_ahead(const unit_record& unit) {
  if ((unit.state & unit_reading) == 0 || unit.buffer_base == nullptr ||
      unit.cursor >= unit.data_end)
    return 0;
  return unit.data_end - unit.cursor;
}

// Bytes written in writing state and not yet on the file.
std::int64_t output_in_buffer(const unit_record& unit) {
  if ((unit.state & unit_writing) == 0 || unit.buffer_base == nullptr ||
      unit.data_start >= unit.cursor)
    return 0;
  return unit.cursor - unit.data_start;
}

bool allocate_buffer(unit_record& unit) {
  auto* base = static_cast<char*>(std::malloc(unit.buffer_size));
  if (base == nullptr) return false;
  unit.buffer_base = base;
  unit.buffer_end = base + unit.buffer_size;
  empty_buffer(unit);
  for (char*& mark : unit.spare_marks) mark = base;
  return true;
}

// Before reading: flushes pending output, enters reading state and makes
// the buffer.
int start_reading(unit_record& unit) {
  if ((unit.state & unit_writing) != 0) {
    if (int status = flush_through_runtime(unit); status != 0) return status;
    unit.state &= ~unit_writing;
  } else if ((unit.state & unit_reading) == 0 && stream_output_pending(unit)) {
    // stdio wants its output flushed before the stream is read.
    if (int status = flush_through_runtime(unit); status != 0) return status;
  }
  unit.state |= unit_reading;
  if (unit.buffer_base == nullptr && !allocate_buffer(unit)) return errno_status(ENOMEM);
  return 0;
}

// Refills the buffer from the descriptor and takes its first byte.
int read_from_descriptor(unit_record& unit, char* ch, end_mark mark) {
  const ssize_t count = read(unit.fd, unit.buffer_base,
                             static_cast<std::size_t>(unit.buffer_end - unit.buffer_base));
  if (count <= 0) {
    mark_end(ch, mark);
    return count == 0 ? end_of_file : host_failure();
  }
  unit.data_start = unit.buffer_base;
  unit.cursor = unit.buffer_base + 1;
  unit.data_end = unit.buffer_base + count;
  *ch = *unit.buffer_base;
  return 0;
}

// Before writing: output the runtime left in the buffer goes out first, or
// the read-ahead is given back to the file.
int start_writing(unit_record& unit) {
  if ((unit.state & unit_writing) != 0) {
    if (unit.buffer_base == nullptr || unit.data_start >= unit.data_end) return 0;
    return flush_through_runtime(unit);
  }
  if ((unit.state & unit_reading) == 0) return 0;
  // The byte goes right after the last one read.
  const std::int64_t unread = read_ahead(unit);
  if (unit.stream != nullptr) {
    // Always: stdio needs a seek between reading and writing.
    if (fseeko64(unit.stream, -unread, SEEK_CUR) == -1) return host_failure();
  } else if (unread != 0) {
    if (lseek64(unit.fd, -unread, SEEK_CUR) == -1) return host_failure();
  }
  unit.state = (unit.state & ~unit_reading) | unit_writing;
  // The bytes given back are input: a later flush must not write them out.
  empty_buffer(unit);
  return 0;
}

int seek_file(unit_record& unit, std::int64_t offset, int from, offset_width width) {
  if (width == offset_width::wide) {
    if (unit.stream != nullptr) return fseeko64(unit.stream, offset, from);
    return lseek64(unit.fd, offset, from) == -1 ? -1 : 0;
  }
  // The read-ahead correction may leave the 32-bit range on its own.
  if (!std::in_range<std::int32_t>(offset)) {
    errno = EOVERFLOW;
    return -1;
  }
  const auto narrow_offset = static_cast<std::int32_t>(offset);
  if (unit.stream != nullptr) return fseek_32(unit.stream, narrow_offset, from);
  return lseek_32(unit.fd, narrow_offset, from) == -1 ? -1 : 0;
}

// The file position (not corrected for the buffer), or -1 with errno set.
std::int64_t file_position(const unit_record& unit, offset_width width) {
  if (width == offset_width::wide)
    return unit.stream != nullptr ? ftello64(unit.stream) : lseek64(unit.fd, 0, SEEK_CUR);
  return unit.stream != nullptr ? ftell_32(unit.stream) : lseek_32(unit.fd, 0, SEEK_CUR);
}

}  // namespace

int stream_read_failure(unit_record& unit, char* ch, end_mark mark) {
  mark_end(ch, mark);
  if (feof_unlocked(unit.stream) != 0) return end_of_file;
  const int status = host_failure();
  clearerr_unlocked(unit.stream);
  return status;
}

int read_stream_refilling(unit_record& unit, bool locked, std::FILE* stream, char* ch) {
  const int byte = getc_unlocked(stream);
  const int status = byte != EOF ? 0 : stream_read_failure(unit, ch, end_mark::none);
  if (byte != EOF) *ch = static_cast<char>(byte);
  qelrt::end_direct_hold(&unit, locked);
  return status;
}

int read_character(unit_record& unit, char* ch, hidden_length ch_len, end_mark mark) {
  if ((unit.state & unit_readable) == 0) return errno_status(error_not_readable);
  if (ch_len <= 0) return 0;
  if (int status = start_reading(unit); status != 0) return status;
  if (unit.cursor < unit.data_end) {
    *ch = *unit.cursor++;
    return 0;
  }
  if (unit.stream == nullptr) return read_from_descriptor(unit, ch, mark);
  const int byte = getc_unlocked(unit.stream);
  if (byte == EOF) return stream_read_failure(unit, ch, mark);
  *ch = static_cast<char>(byte);
  return 0;
}

int write_character(unit_record& unit, const char* ch, hidden_length ch_len) {
  if ((unit.state & unit_writable) == 0) return errno_status(error_not_writable);
  if (ch_len <= 0) return 0;
  if (int status = start_writing(unit); status != 0) return status;
  if (unit.stream != nullptr)
    return putc_unlocked(*ch, unit.stream) == EOF ? host_failure() : 0;
  // Straight to the descriptor: the unit's buffer is neither used nor made.
  // A write that a signal interrupted wrote nothing and is made again.
  ssize_t result;
  do {
    result = write(unit.fd, ch, 1);
  } while (result == -1 && errno == EINTR);
  return result == -1 ? host_failure() : 0;
}

int flush_output(unit_record& unit) {
  if ((unit.state & (unit_writing | unit_output_kept)) == 0 && !stream_output_pending(unit))
    return 0;
  return flush_through_runtime(unit);
}

int seek_unit(unit_record& unit, std::int64_t offset, int from, offset_width width) {
  // Pending output goes to the file first, what the library put into the
  // stream included, so that the seek itself writes nothing.
  const bool buffered = (unit.state & unit_writing) != 0 && unit.buffer_base != nullptr &&
                        unit.data_start < unit.data_end;
  if (buffered || stream_output_pending(unit))
    if (int status = flush_through_runtime(unit); status != 0) return status;
  unit.state &= ~unit_writing;
  if (!is_seek_origin(from)) return errno_status(EINVAL);
  if (from == SEEK_CUR) {
    // Made absolute from the logical position, as ftell_ gives it: a stream
    // may count from a position of its own that its writes left stale
    // (glibc's custom streams do, after output). A target before the start
    // is refused here; one beyond the largest position cannot be held.
    const std::int64_t here = tell_unit(unit, offset_width::wide);
    if (here < 0) return errno_status(static_cast<int>(-here));
    if (__builtin_add_overflow(here, offset, &offset)) return errno_status(EOVERFLOW);
    if (offset < 0) return errno_status(EINVAL);
    from = SEEK_SET;
  }
  if (seek_file(unit, offset, from, width) == -1) return host_failure();
  unit.position = 0;
  unit.state &= ~(unit_seek_cleared | unit_reading | unit_writing);
  empty_buffer(unit);
  return 0;
}

std::int64_t tell_unit(const unit_record& unit, offset_width width) {
  std::int64_t position = file_position(unit, width);
  if (position < 0) {
    const int status = host_failure();
    if (unit.stream != nullptr) clearerr_unlocked(unit.stream);
    return -status;
  }
  position += output_in_buffer(unit) - read_ahead(unit);
  return position_in(width, position);
}
