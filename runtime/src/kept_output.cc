#include "kept_output.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "runtime.h"

namespace qelrt {

// The stream's end of the descriptor. Every call comes with the unit held.
struct kept_stream {
  unit_entry* entry;
  int fd;
  std::string kept;  // refused by the file, not yet written
  int refusal = 0;   // the file's error for what is kept
};

namespace {

bool write_kept(kept_stream& stream) {
  if (stream.kept.empty()) return true;
  std::size_t written = 0;
  const int status = write_all(stream.fd, stream.kept.data(), stream.kept.size(), written);
  stream.kept.erase(0, written);
  if (status != 0) {
    stream.refusal = status;
    return false;
  }
  stream.refusal = 0;
  stream.entry->state &= ~unit_output_kept;
  return true;
}

// stdio's write: everything is accepted, written now or kept for later.
ssize_t write_stream(void* cookie, const char* bytes, std::size_t count) {
  auto& stream = *static_cast<kept_stream*>(cookie);
  std::size_t written = 0;
  int status = 0;
  if (write_kept(stream)) status = write_all(stream.fd, bytes, count, written);
  if (written == count && status == 0) return static_cast<ssize_t>(count);
  try {
    stream.kept.append(bytes + written, count - written);
  } catch (const std::bad_alloc&) {
    // Nowhere to keep it: stdio's error this once, and the bytes are lost.
    errno = ENOMEM;
    return -1;
  }
  if (status != 0) stream.refusal = status;
  stream.entry->state |= unit_output_kept;
  return static_cast<ssize_t>(count);
}

ssize_t read_stream(void* cookie, char* bytes, std::size_t count) {
  return read_retrying(static_cast<kept_stream*>(cookie)->fd, bytes, count);
}

// What is kept belongs before any position: it is written first.
int seek_stream(void* cookie, off64_t* offset, int whence) {
  auto& stream = *static_cast<kept_stream*>(cookie);
  if (!write_kept(stream)) {
    errno = stream.refusal;
    return -1;
  }
  const off64_t position = lseek64(stream.fd, *offset, whence);
  if (position == -1) return -1;
  *offset = position;
  return 0;
}

int close_stream(void* cookie) {
  auto* stream = static_cast<kept_stream*>(cookie);
  const bool written = write_kept(*stream);
  const int refusal = stream->refusal;
  stream->entry->state &= ~unit_output_kept;
  stream->entry->kept_output = nullptr;
  delete stream;
  if (written) return 0;
  errno = refusal;
  return -1;
}

}  // namespace

std::FILE* open_kept_stream(unit_entry& entry, int fd, const char* mode) {
  auto* stream = new (std::nothrow) kept_stream{&entry, fd, {}, 0};
  if (stream == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  const cookie_io_functions_t functions{read_stream, write_stream, seek_stream, close_stream};
  std::FILE* opened = fopencookie(stream, mode, functions);
  if (opened == nullptr) delete stream;
  entry.kept_output = opened != nullptr ? stream : nullptr;
  return opened;
}

int write_kept_output(unit_entry& entry) {
  kept_stream* stream = entry.kept_output;
  if (stream == nullptr) return 0;
  return write_kept(*stream) ? 0 : stream->refusal;
}

}  // namespace qelrt
