#include "kept_output.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "qelrt/glibc_stdio.h"
#include "runtime.h"

namespace qelrt {

// The stream's end of the descriptor. Every call comes with the unit held,
// or, once the stream was handed out, with the stream locked, which every
// hold of such a unit in a process with several threads also takes.
struct kept_stream {
  unit_entry* entry;
  int fd;
  // The stream's stdio buffer, the runtime's so that a write can tell the
  // bytes stdio buffered (accepted by calls that succeeded) from those it
  // hands over straight from a caller (who is told how many were taken).
  char* buffer;
  std::size_t buffer_size;
};

namespace {

bool in_stdio_buffer(const kept_stream& stream, const char* bytes) {
  return std::less_equal<const char*>{}(stream.buffer, bytes) &&
         std::less<const char*>{}(bytes, stream.buffer + stream.buffer_size);
}

// Takes what the file refused of stdio's buffer into the unit buffer, which
// has just been emptied, as pending output. Not while the unit reads: its
// buffer may hold read-ahead (the library puts it there), and the library
// flushes a stream before it reads from it, so only a C caller of the
// stream gets here, and stdio has told it of the failure.
bool keep_refused(unit_entry& entry, const char* bytes, std::size_t count) {
  if ((entry.state & unit_reading) != 0 || !ensure_buffer(entry)) return false;
  if (count > static_cast<std::size_t>(entry.buffer_end - entry.buffer_base)) return false;
  empty_buffer(entry);
  std::memcpy(entry.buffer_base, bytes, count);
  entry.cursor = entry.buffer_base + count;
  entry.data_end = entry.cursor;
  entry.state |= unit_writing | unit_output_kept;
  return true;
}

// stdio's write. A refusal is stdio's error (a short count and errno), so
// that the putc, fwrite or fflush that met it reports it; what stdio's
// buffer held is kept rather than lost. Output kept before goes first: if
// the file still refuses it, nothing more is taken.
ssize_t write_stream(void* cookie, const char* bytes, std::size_t count) {
  auto& stream = *static_cast<kept_stream*>(cookie);
  if (const int status = write_pending_output(*stream.entry); status != 0) {
    errno = status;
    return 0;
  }
  std::size_t written = 0;
  const int status = write_all(stream.fd, bytes, count, written);
  if (status == 0) return static_cast<ssize_t>(count);
  if (in_stdio_buffer(stream, bytes)) keep_refused(*stream.entry, bytes + written, count - written);
  errno = status;
  return static_cast<ssize_t>(written);
}

ssize_t read_stream(void* cookie, char* bytes, std::size_t count) {
  return read_retrying(static_cast<kept_stream*>(cookie)->fd, bytes, count);
}

// Kept output is in the unit buffer, which the unit writes before it
// positions: the seek itself has nothing to write.
int seek_stream(void* cookie, off64_t* offset, int whence) {
  const off64_t position = lseek64(static_cast<kept_stream*>(cookie)->fd, *offset, whence);
  if (position == -1) return -1;
  *offset = position;
  return 0;
}

int close_stream(void* cookie) {
  auto* stream = static_cast<kept_stream*>(cookie);
  stream->entry->kept_output = nullptr;
  const int status = close(stream->fd) == 0 ? 0 : errno;
  std::free(stream->buffer);
  std::free(stream);
  if (status == 0) return 0;
  errno = status;
  return -1;
}

}  // namespace

std::FILE* open_kept_stream(unit_entry& entry, int fd, const char* mode,
                            std::uint32_t buffer_size) {
  auto* buffer = static_cast<char*>(std::malloc(buffer_size));
  auto* stream = static_cast<kept_stream*>(std::malloc(sizeof(kept_stream)));
  if (buffer == nullptr || stream == nullptr) {
    std::free(buffer);
    std::free(stream);
    errno = ENOMEM;
    return nullptr;
  }
  *stream = kept_stream{&entry, fd, buffer, buffer_size};
  const cookie_io_functions_t functions{read_stream, write_stream, seek_stream, close_stream};
  std::FILE* opened = fopencookie(stream, mode, functions);
  if (opened == nullptr || setvbuf(opened, buffer, _IOFBF, buffer_size) != 0) {
    const int status = opened == nullptr ? errno : EINVAL;
    // The stream closes fd when it goes, which is still the caller's here.
    if (opened != nullptr) {
      stream->fd = -1;
      fclose(opened);
    } else {
      std::free(buffer);
      std::free(stream);
    }
    errno = status;
    return nullptr;
  }
  // This stream writes and reads fd alone, so fileno names it, as getfd_
  // does; where that cannot be done, fileno gives -1.
  set_custom_stream_descriptor(opened, fd);
  entry.kept_output = stream;
  return opened;
}

}  // namespace qelrt
