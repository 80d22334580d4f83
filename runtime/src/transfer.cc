// Host transfers under the protocol's one retry rule, and the runtime's
// record READ and WRITE, which go through the protocol's operations.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export.h"
#include "qelrt/errno_kept.h"
#include "runtime.h"

namespace qelrt {

namespace {

// The one retry rule: a host call that a signal interrupted did nothing and
// is made again, whether or not the handler asked for SA_RESTART.
template <typename Call>
auto retrying(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace

int write_all(int fd, const char* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t result = retrying([&] { return write(fd, bytes + written, count - written); });
    if (result == -1) return errno;
    written += static_cast<std::size_t>(result);
  }
  return 0;
}

ssize_t read_retrying(int fd, char* bytes, std::size_t count) {
  return retrying([&] { return read(fd, bytes, count); });
}

// A stream's read that a signal interrupted is its error, EINTR; glibc's
// streams take the next read afresh once it is cleared.
int read_stream_byte(std::FILE* stream, char& byte) {
  for (;;) {
    errno = 0;
    const int got = getc_unlocked(stream);
    if (got != EOF) {
      byte = static_cast<char>(got);
      return 0;
    }
    const int status =
        ferror_unlocked(stream) != 0 ? protocol::host_failure() : protocol::end_of_file;
    // Cleared so that a later read sees what was added to the file since.
    clearerr_unlocked(stream);
    if (status != EINTR) return status;
  }
}

int refill_buffer(unit_entry& entry) {
  if (!ensure_buffer(entry)) return ENOMEM;
  const ssize_t count =
      read_retrying(entry.fd, entry.buffer_base,
                    static_cast<std::size_t>(entry.buffer_end - entry.buffer_base));
  if (count == -1) return protocol::host_failure();
  if (count == 0) return protocol::end_of_file;
  entry.data_start = entry.buffer_base;
  entry.cursor = entry.buffer_base;
  entry.data_end = entry.buffer_base + count;
  return 0;
}

namespace {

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

// The record a read takes: its first bytes in the caller's buffer, up to
// capacity, and its whole length; what does not fit is passed over.
struct record_sink {
  char* buffer;
  std::size_t capacity;
  std::size_t length = 0;

  void append(const char* bytes, std::size_t count) {
    if (length < capacity) std::memcpy(buffer + length, bytes, std::min(count, capacity - length));
    length += count;
  }
};

// Takes bytes from the read-ahead up to a newline; true when the record
// ended there.
bool take_read_ahead(unit_entry& entry, record_sink& record) {
  if (entry.cursor >= entry.data_end) return false;
  auto available = static_cast<std::size_t>(entry.data_end - entry.cursor);
  auto* newline = static_cast<char*>(std::memchr(entry.cursor, '\n', available));
  char* stop = newline != nullptr ? newline : entry.data_end;
  record.append(entry.cursor, static_cast<std::size_t>(stop - entry.cursor));
  entry.cursor = newline != nullptr ? newline + 1 : entry.data_end;
  return newline != nullptr;
}

// What a read gives once the file ends: the record taken so far, or the
// end of the file when there is none.
int ended(const record_sink& record) { return record.length == 0 ? protocol::end_of_file : 0; }

int read_from_descriptor(unit_entry& entry, record_sink& record) {
  for (;;) {
    const int status = refill_buffer(entry);
    if (status == protocol::end_of_file) return ended(record);
    if (status != 0) return status;
    if (take_read_ahead(entry, record)) return 0;
  }
}

// stdio buffers already; the unit buffer is not used on this path.
int read_from_stream(unit_entry& entry, record_sink& record) {
  for (;;) {
    char byte;
    const int status = read_stream_byte(entry.stream, byte);
    if (status == protocol::end_of_file) return ended(record);
    if (status != 0) return status;
    if (byte == '\n') return 0;
    record.append(&byte, 1);
  }
}

// 0 when a held unit is open with access (unit_readable or unit_writable),
// else what refuses the transfer.
int refusal(const held_unit& held, std::uint32_t access) {
  if (held.status() != 0) return held.status();
  const std::uint32_t state = held.entry().state;
  if ((state & unit_open) == 0) return EBADF;
  if ((state & access) != 0) return 0;
  return access == unit_writable ? error_not_writable : error_not_readable;
}

int write_held_record(std::int64_t unit, const char* text, std::size_t length) {
  held_unit held(unit);
  if (int status = refusal(held, unit_writable); status != 0) return status;
  unit_entry& entry = held.entry();
  if (int status = protocol::begin_writing(entry); status != 0) return status;
  std::size_t own = 0;
  int status = append(entry, text, length, own);
  if (status == 0) status = append(entry, "\n", 1, own);
  if (status == 0 && entry.flush_each_record) status = flush_unit(entry);
  if (status != 0) take_back(entry, own);
  return status;
}

int read_held_record(std::int64_t unit, record_sink& record) {
  held_unit held(unit);
  if (int status = refusal(held, unit_readable); status != 0) return status;
  unit_entry& entry = held.entry();
  if (int status = protocol::begin_reading(entry); status != 0) return status;
  if (take_read_ahead(entry, record)) return 0;
  if (entry.stream != nullptr) return read_from_stream(entry, record);
  return read_from_descriptor(entry, record);
}

}  // namespace

// Both keep the caller's errno unless they fail.
QELRT_EXPORT int write_record(std::int64_t unit, const char* text, std::size_t length) {
  return keeping_errno([&] { return write_held_record(unit, text, length); });
}

QELRT_EXPORT int read_record(std::int64_t unit, char* record, std::size_t capacity,
                             std::size_t& length) {
  record_sink sink{record, capacity};
  const int status = keeping_errno([&] { return read_held_record(unit, sink); });
  length = status == 0 ? sink.length : 0;
  return status;
}

}  // namespace qelrt
