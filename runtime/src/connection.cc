// Connecting units to files and descriptors, and disconnecting them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "export.h"
#include "kept_output.h"
#include "qelrt/errno_kept.h"
#include "runtime.h"
#include "units.h"

namespace qelrt {

namespace {

// Only plain write truncates: read_write creates a missing file but keeps the contents of an
// existing one.
int open_flags(access_mode mode) {
  switch (mode) {
    case access_mode::read:
      return O_RDONLY;
    case access_mode::write:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case access_mode::read_write:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

// The mode for open_kept_stream, which works on a descriptor already open: creating or truncating
// the file is left to open_flags.
const char* stream_mode(access_mode mode) {
  switch (mode) {
    case access_mode::read:
      return "r";
    case access_mode::write:
      return "w";
    case access_mode::read_write:
      return "r+";
  }
  return "r";
}

// The writable bit also decides, in set_connection, whether the unit may hold output.
std::uint32_t access_bits(access_mode mode) {
  switch (mode) {
    case access_mode::read:
      return unit_readable;
    case access_mode::write:
      return unit_writable;
    case access_mode::read_write:
      return unit_readable | unit_writable;
  }
  return 0;
}

// A buffer size of zero is refused because ensure_buffer would take it for a size not chosen and
// put in the default.
bool valid_target(std::int64_t unit, std::uint32_t buffer_size) {
  return unit >= 0 && buffer_size != 0;
}

void set_connection(unit_entry& entry, int fd, std::uint32_t bits, std::uint32_t buffer_size,
                    bool owns_file) {
  // A closed record may still carry a buffer the library gave it.
  free_buffer(entry);
  // Assigned whole, so that reading, writing or kept-output flags of an earlier connection do not
  // survive into this one.
  entry.state = unit_open | bits;
  entry.fd = fd;
  entry.position = 0;
  entry.buffer_size = buffer_size;
  entry.error_handler = nullptr;
  entry.owns_file = owns_file;
  // isatty sets errno for a file; the caller's errno is its own.
  const errno_kept kept;
  entry.flush_each_record = entry.number == standard_error_unit || isatty(fd) == 1;
  // hold_for_flush reads this without holding the unit: a busy unit that is read-only is skipped,
  // a writable one waited for.
  entry.may_hold_output.store((bits & unit_writable) != 0);
}

// Closes what the unit owns; the standard streams are only flushed.
int close_connection(unit_entry& entry) {
  // Asked before the stream is detached, since the answer depends on entry.stream. For the
  // runtime's own stream fileno may give -1, which would make fd look like a second descriptor and
  // close it twice.
  const bool own_stream = on_kept_stream(entry);
  std::FILE* stream = detach_stream(entry);
  int fd = entry.fd;
  entry.fd = -1;
  if (!entry.owns_file) return stream != nullptr && fflush(stream) != 0 ? errno : 0;
  if (stream == nullptr) return close(fd) == 0 ? 0 : errno;
  // Closing a stream closes its descriptor: the runtime's stream is on the
  // unit's, and a stream the library attached may sit on one of its own.
  int stream_fd = own_stream ? fd : fileno(stream);
  int status = fclose(stream) == 0 ? 0 : errno;
  // The first error is the one returned; a failure here counts only if fclose succeeded.
  if (fd >= 0 && fd != stream_fd && close(fd) != 0 && status == 0) status = errno;
  return status;
}

}  // namespace

// The caller holds the unit. An open unit is closed first, and if that reports an error the new
// descriptor is not attached, though the old connection is gone.
int attach_descriptor(unit_entry& entry, int fd, access_mode mode, transfer_path path_kind,
                      std::uint32_t buffer_size) {
  if ((entry.state & unit_open) != 0)
    if (int status = close_unit(entry); status != 0) return status;
  // Made before the record is filled in, so that a failure here leaves the unit closed and fd
  // open.
  std::FILE* stream = nullptr;
  if (path_kind == transfer_path::stream) {
    stream = open_kept_stream(entry, fd, stream_mode(mode), buffer_size);
    if (stream == nullptr) return errno;
  }
  set_connection(entry, fd, access_bits(mode), buffer_size, true);
  if (stream != nullptr) adopt_stream(entry, stream);
  return 0;
}

// The stream is not owned, so close_connection flushes it and leaves it open.
void attach_standard_stream(unit_entry& entry, std::FILE* stream, std::uint32_t bits) {
  set_connection(entry, fileno(stream), bits | unit_preconnected, default_buffer_size, false);
  adopt_stream(entry, stream);
}

// Pending output is flushed while the descriptor is still open. The unit ends closed even when
// that fails, and the flush error is returned ahead of one from closing.
int close_unit(unit_entry& entry) {
  int status = (entry.state & unit_writing) != 0 ? flush_unit(entry) : 0;
  int close_status = close_connection(entry);
  // After the close, because fclose on a kept stream may still put refused output in the unit
  // buffer and set state flags.
  free_buffer(entry);
  entry.state = 0;
  entry.may_hold_output.store(false);
  return status != 0 ? status : close_status;
}

QELRT_EXPORT int connect_file(std::int64_t unit, const char* path, access_mode mode,
                              transfer_path path_kind, std::uint32_t buffer_size) {
  // Checked before open, so that a bad argument neither creates nor truncates a file.
  if (!valid_target(unit, buffer_size)) return EINVAL;
  int fd = open(path, open_flags(mode) | O_CLOEXEC, 0666);
  if (fd == -1) return errno;
  int status = connect_descriptor(unit, fd, mode, path_kind, buffer_size);
  if (status != 0) close(fd);
  return status;
}

// On failure the descriptor stays the caller's.
QELRT_EXPORT int connect_descriptor(std::int64_t unit, int fd, access_mode mode,
                                    transfer_path path_kind, std::uint32_t buffer_size) {
  if (!valid_target(unit, buffer_size)) return EINVAL;
  if (fcntl(fd, F_GETFD) == -1) return errno;
  // Holding to connect makes the unit's own record; a plain lookup could hand out the closed one
  // that all unconnected units share.
  held_unit held(unit, held_unit::to_connect{});
  if (held.status() != 0) return held.status();
  return attach_descriptor(held.entry(), fd, mode, path_kind, buffer_size);
}

// A unit that was never connected gets the shared closed record from the lookup, and so EBADF like
// one already closed.
QELRT_EXPORT int disconnect(std::int64_t unit) {
  return keeping_errno([unit] {
    held_unit held(unit);
    if (held.status() != 0) return held.status();
    if ((held.entry().state & unit_open) == 0) return EBADF;
    return close_unit(held.entry());
  });
}

}  // namespace qelrt
