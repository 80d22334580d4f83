// The runtime's record transfers and the flush of a held unit.
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "export.h"
#include "fault_injection.h"
#include "kept_output.h"
#include "runtime.h"

namespace qelrt {

int write_all(int fd, const char* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t result = write(fd, bytes + written, count - written);
    if (result == -1 && errno == EINTR) continue;
    if (result == -1) return errno;
    written += static_cast<std::size_t>(result);
  }
  return 0;
}

ssize_t read_retrying(int fd, char* bytes, std::size_t count) {
  ssize_t result;
  do {
    result = read(fd, bytes, count);
  } while (result == -1 && errno == EINTR);
  return result;
}

namespace {

// errno of a stdio call that failed, which may not have set it.
int stream_error() { return errno != 0 ? errno : EIO; }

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
    if (written < count) status = stream_error();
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

namespace {

std::int64_t unread_bytes(const unit_entry& entry) {
  if (entry.buffer_base == nullptr || entry.cursor >= entry.data_end) return 0;
  return entry.data_end - entry.cursor;
}

// Moves the file back over what was read ahead, so that output goes where
// the reader stopped. The stream is repositioned even with nothing unread:
// stdio needs a seek between reading and writing.
int give_back_read_ahead(unit_entry& entry) {
  auto offset = static_cast<off64_t>(-unread_bytes(entry));
  if (entry.stream != nullptr) {
    if (fseeko64(entry.stream, offset, SEEK_CUR) != 0) return errno;
  } else if (offset != 0) {
    if (lseek64(entry.fd, offset, SEEK_CUR) == -1) return errno;
  }
  empty_buffer(entry);
  entry.state &= ~unit_reading;
  return 0;
}

// What the library put into the unit's stream and stdio still holds.
bool stream_output_waits(const unit_entry& entry) {
  return entry.stream != nullptr && __fpending(entry.stream) > 0;
}

// What the library put into the stream itself. A stream of the runtime's
// keeps in the unit buffer what the file refused, and this call reports it:
// the stream's own error mark would only make a later read at the end of
// the file look like a failure.
int flush_stream(unit_entry& entry) {
  if (entry.stream == nullptr) return 0;
  const int caller_errno = errno;
  errno = 0;
  const int status = fflush_unlocked(entry.stream) == 0 ? 0 : stream_error();
  if (status == 0) errno = caller_errno;
  if (on_kept_stream(entry)) clearerr_unlocked(entry.stream);
  return status;
}

// The unit buffer's output, then the stream's.
int write_out(unit_entry& entry) {
  if (int status = write_pending_output(entry); status != 0) return status;
  return flush_stream(entry);
}

int begin_writing(unit_entry& entry) {
  const bool was_writing = (entry.state & unit_writing) != 0;
  if ((entry.state & unit_reading) != 0) {
    if (int status = give_back_read_ahead(entry); status != 0) return status;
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
}

// Appends to the unit buffer, writing it out as it fills; own counts this
// call's bytes that the buffer holds.
int append(unit_entry& entry, const char* bytes, std::size_t count, std::size_t& own) {
  while (count > 0) {
    if (entry.cursor == entry.buffer_end) {
      if (int status = flush_unit(entry); status != 0) return status;
      own = 0;
    }
    std::size_t room = static_cast<std::size_t>(entry.buffer_end - entry.cursor);
    std::size_t part = std::min(room, count);
    std::memcpy(entry.cursor, bytes, part);
    entry.cursor += part;
    entry.data_end = entry.cursor;
    own += part;
    bytes += part;
    count -= part;
  }
  return 0;
}

// After a write that failed: the failing call's own bytes that the buffer
// still holds are dropped, so that what stays kept is only output that
// earlier calls were told was accepted (a retry of the call does not write
// them twice).
void take_back(unit_entry& entry, std::size_t own) {
  const auto held = static_cast<std::size_t>(entry.data_end - entry.data_start);
  entry.data_end -= std::min(own, held);
  entry.cursor = entry.data_end;
  if (entry.data_start == entry.data_end) {
    empty_buffer(entry);
    entry.state &= ~unit_output_kept;
  }
}

int begin_reading(unit_entry& entry) {
  if ((entry.state & unit_writing) != 0) {
    if (int status = flush_unit(entry); status != 0) return status;
    entry.state &= ~unit_writing;
  } else if ((entry.state & unit_reading) == 0 && stream_output_waits(entry)) {
    // Out before the stream reads, while a refusal can still be kept.
    if (int status = flush_stream(entry); status != 0) return status;
  }
  if ((entry.state & unit_reading) == 0) {
    empty_buffer(entry);
    entry.state |= unit_reading;
  }
  return 0;
}

// Takes bytes from the read-ahead up to a newline; true when the record
// ended there.
bool take_read_ahead(unit_entry& entry, std::string& record) {
  if (entry.buffer_base == nullptr || entry.cursor >= entry.data_end) return false;
  auto available = static_cast<std::size_t>(entry.data_end - entry.cursor);
  auto* newline = static_cast<char*>(std::memchr(entry.cursor, '\n', available));
  char* stop = newline != nullptr ? newline : entry.data_end;
  record.append(entry.cursor, stop);
  entry.cursor = newline != nullptr ? newline + 1 : entry.data_end;
  return newline != nullptr;
}

int read_from_descriptor(unit_entry& entry, std::string& record) {
  if (!ensure_buffer(entry)) return ENOMEM;
  for (;;) {
    ssize_t count = read_retrying(entry.fd, entry.buffer_base, entry.buffer_size);
    if (count == -1) return errno;
    if (count == 0) return record.empty() ? end_of_file : 0;
    entry.data_start = entry.buffer_base;
    entry.cursor = entry.buffer_base;
    entry.data_end = entry.buffer_base + count;
    if (take_read_ahead(entry, record)) return 0;
  }
}

// stdio buffers already; the unit buffer is not used on this path.
int read_from_stream(unit_entry& entry, std::string& record) {
  std::FILE* stream = entry.stream;
  errno = 0;
  for (;;) {
    int byte = getc_unlocked(stream);
    if (byte == '\n') return 0;
    if (byte != EOF) {
      record.push_back(static_cast<char>(byte));
      continue;
    }
    int status = ferror_unlocked(stream) != 0 ? stream_error() : 0;
    // Cleared so that a later read sees what was added to the file since.
    clearerr_unlocked(stream);
    if (status != 0) return status;
    return record.empty() ? end_of_file : 0;
  }
}

}  // namespace

std::int32_t flush_unit(unit_entry& entry) {
  if (std::int32_t injected = fault_injection::flush_failure_status(); injected != 0)
    return injected;
  return write_out(entry);
}

std::int32_t flush_open_unit(unit_entry& entry) {
  if ((entry.state & unit_writing) != 0) return flush_unit(entry);
  return flush_stream(entry);
}

QELRT_EXPORT int write_record(std::int64_t unit, const char* text, std::size_t length) {
  held_unit held(unit);
  if (held.status() != 0) return held.status();
  unit_entry& entry = held.entry();
  if ((entry.state & unit_open) == 0) return EBADF;
  if ((entry.state & unit_writable) == 0) return error_not_writable;
  if (int status = begin_writing(entry); status != 0) return status;
  std::size_t own = 0;
  int status = append(entry, text, length, own);
  if (status == 0) status = append(entry, "\n", 1, own);
  if (status == 0 && entry.flush_each_record) status = flush_unit(entry);
  if (status != 0) take_back(entry, own);
  return status;
}

QELRT_EXPORT int read_record(std::int64_t unit, std::string& record) {
  held_unit held(unit);
  if (held.status() != 0) return held.status();
  unit_entry& entry = held.entry();
  if ((entry.state & unit_open) == 0) return EBADF;
  if ((entry.state & unit_readable) == 0) return error_not_readable;
  if (int status = begin_reading(entry); status != 0) return status;
  record.clear();
  try {
    if (take_read_ahead(entry, record)) return 0;
    if (entry.stream != nullptr) return read_from_stream(entry, record);
    return read_from_descriptor(entry, record);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

}  // namespace qelrt

using namespace qelrt;

extern "C" QELRT_EXPORT std::int32_t __f90_flush_unit_r(unit_record* unit) {
  return flush_unit(*entry_of(unit));
}
