#include "unitio/host_unit.h"

#include <fcntl.h>
#include <unistd.h>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

#include <cerrno>
#include <limits>

#include "frame/host_runtime.h"
#include "frame/runtime.h"
#include "frame/status.h"
#include "unitio/flang_unit.h"

namespace {

constexpr std::int32_t from_start = 0;

// What this thread last saw of a unit: its descriptor, access mode and the
// logical position right after its last successful character transfer.
// While the runtime still reports that position nobody else used the unit
// in between, so the unit is open as it was and holds no read-ahead of its
// own: the character goes straight to the runtime. Anything else is looked
// at afresh. A unit that cannot be positioned is known by its descriptor.
constexpr std::int64_t unpositioned = -1;
constexpr std::int64_t look_again = -2;

struct unit_view {
  std::int32_t unit = -1;
  std::int32_t descriptor = -1;
  std::uint32_t access = 0;
  std::int64_t position = look_again;
};

constexpr std::uint32_t view_count = 16;
// A process with one thread keeps them in plain memory (no thread-local
// lookup on every character); once it has several, each thread its own.
unit_view process_views[view_count];
thread_local unit_view thread_views[view_count];

unit_view& view_of(std::int32_t unit) {
  const std::uint32_t slot = static_cast<std::uint32_t>(unit) % view_count;
#if __has_include(<sys/single_threaded.h>)
  if (__libc_single_threaded != 0) return process_views[slot];
#endif
  return thread_views[slot];
}

enum class direction { reading, writing };

// A unit the runtime has open, as this thread sees it now.
struct open_unit {
  unit_view* view;
  std::int64_t position;  // logical, or unpositioned

  // After a character moved: the next call may trust the view.
  void transferred() const {
    view->position = position >= 0 ? position + 1 : unpositioned;
  }
  // After a refusal or the end of the file: the next call looks again.
  void not_transferred() const {
    if (position >= 0) view->position = look_again;
  }
};

// The unit brought up to date, or a null view when the runtime does not
// have it open.
open_unit current_unit(const host_fortran_runtime& host, std::int32_t unit,
                       direction transfer) {
  unit_view& view = view_of(unit);
  std::int64_t position = host.tell(&unit);
  if (position < 0) position = unpositioned;
  if (view.unit == unit && view.position == position && position >= 0) return {&view, position};
  const std::int32_t descriptor = host.unit_descriptor(&unit);
  if (descriptor < 0) {
    view = unit_view{};
    return {nullptr, position};
  }
  if (position == unpositioned && view.unit == unit && view.descriptor == descriptor &&
      view.position == unpositioned)
    return {&view, position};
  view = unit_view{unit, descriptor, descriptor_access(descriptor),
                   position == unpositioned ? unpositioned : look_again};
  // The runtime's own READ may hold read-ahead that its character read would
  // skip; seeking to the logical position gives it back to the file.
  if (transfer == direction::reading && position >= 0) {
    std::int32_t status = 0;
    host.seek(&unit, &position, &from_start, &status);
  }
  return {&view, position};
}

}  // namespace

std::uint32_t descriptor_access(int descriptor) {
  const int saved_errno = errno;
  const int flags = fcntl(descriptor, F_GETFL);
  errno = saved_errno;
  if (flags == -1) return 0;
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      return unit_readable;
    case O_WRONLY:
      return unit_writable;
    default:
      return unit_readable | unit_writable;
  }
}

int host_read_character(std::int32_t unit, char* ch, hidden_length ch_len,
                                       end_mark mark) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  if (host == nullptr) return flang_read_character(unit, ch, ch_len, mark);
  const open_unit found = current_unit(*host, unit, direction::reading);
  if (found.view == nullptr) return flang_read_character(unit, ch, ch_len, mark);
  if ((found.view->access & unit_readable) == 0) {
    found.not_transferred();
    return errno_status(error_not_readable);
  }
  if (ch_len <= 0) return 0;
  char byte;
  // The runtime reports a read error as it reports the end of the file.
  if (host->get_character(&unit, &byte, 1) != 0) {
    found.not_transferred();
    mark_end(ch, mark);
    return end_of_file;
  }
  *ch = byte;
  found.transferred();
  return 0;
}

int host_write_character(std::int32_t unit, const char* ch,
                                        hidden_length ch_len) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  if (host == nullptr) return flang_write_character(unit, ch, ch_len);
  const open_unit found = current_unit(*host, unit, direction::writing);
  if (found.view == nullptr) return flang_write_character(unit, ch, ch_len);
  if ((found.view->access & unit_writable) == 0) {
    found.not_transferred();
    return errno_status(error_not_writable);
  }
  if (ch_len <= 0) return 0;
  errno = 0;
  if (host->put_character(&unit, ch, 1) != 0) {
    found.not_transferred();
    return host_failure();
  }
  found.transferred();
  return 0;
}

int host_flush(std::int32_t unit) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  if (host == nullptr || host->unit_descriptor(&unit) < 0) return not_open_there;
  host->flush(&unit);
  return 0;
}

int host_seek(std::int32_t unit, std::int64_t offset, int from,
                             offset_width width) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  if (host == nullptr || host->unit_descriptor(&unit) < 0) return not_open_there;
  if (!is_seek_origin(from)) return errno_status(EINVAL);
  const std::int64_t before = host->tell(&unit);
  const std::int32_t whence = from;
  std::int32_t status = 0;
  errno = 0;
  host->seek(&unit, &offset, &whence, &status);
  if (status != 0) return host_failure();
  if (width == offset_width::narrow &&
      host->tell(&unit) > std::numeric_limits<std::int32_t>::max()) {
    // Undone, as the 32-bit call would not have moved.
    host->seek(&unit, &before, &from_start, &status);
    return errno_status(EOVERFLOW);
  }
  return 0;
}

std::int64_t host_tell(std::int32_t unit, offset_width width) {
  const host_fortran_runtime* host = find_host_fortran_runtime();
  if (host == nullptr) return not_open_there;
  const std::int32_t descriptor = host->unit_descriptor(&unit);
  if (descriptor < 0) return not_open_there;
  const std::int64_t position = host->tell(&unit);
  if (position < 0) {
    // The runtime does not say why; the descriptor does.
    if (lseek(descriptor, 0, SEEK_CUR) == -1) return -host_failure();
    return -errno_status(EIO);
  }
  if (width == offset_width::narrow && position > std::numeric_limits<std::int32_t>::max())
    return -errno_status(EOVERFLOW);
  return position;
}
