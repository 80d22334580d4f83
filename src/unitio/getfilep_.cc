#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

#include "frame/version.h"
#include "frame/width.h"
#include "unitio/host_unit.h"
#include "unitio/unit_handles.h"
#include "unitio/unit_protocol.h"

namespace {

// The descriptors a host stream can hold.
constexpr int largest_stream_descriptor = 255;

// kcmp's comparison of two descriptors' open file descriptions.
constexpr int kcmp_file = 0;

// The mode of a stream made for the unit, from its state bits.
const char* stream_mode(std::uint32_t state) {
  const bool readable = (state & unit_readable) != 0;
  if ((state & unit_writable) == 0) return "r";
  if ((state & unit_writing) != 0) return readable ? "w+" : "w";
  return readable ? "r+" : "w";
}

address_integer address_of(std::FILE* stream) {
  return reinterpret_cast<address_integer>(stream);
}

// Streams made for units of the program's own runtime, one for each unit
// number: the last one made. A stream sits on a duplicate of the unit's
// descriptor, so that the runtime closing the unit never leaves it on a
// descriptor that is closed or reused. It is the caller's: the library
// never closes it, and hands it out again only while the caller has not
// closed it and the unit is still on the same open file (the same OPEN).
// Anything else gets a new stream.
struct host_stream {
  std::int32_t unit;
  std::FILE* stream;
  int descriptor;  // the stream's own
};

std::mutex host_streams_lock;
// Made at first use and never destroyed: nothing of it runs at load or exit.
std::vector<host_stream>* host_streams = nullptr;

#ifdef __GLIBC__
// glibc's walk over its open streams (exported, not declared in its headers).
extern "C" {
std::FILE* _IO_iter_begin() noexcept;
std::FILE* _IO_iter_end() noexcept;
std::FILE* _IO_iter_next(std::FILE* iterator) noexcept;
std::FILE* _IO_iter_file(std::FILE* iterator) noexcept;
void _IO_list_lock() noexcept;
void _IO_list_unlock() noexcept;
}
#endif

// Whether stream, made on descriptor, is still open: the caller may have
// closed it, and another stream may have taken its memory since. Only an
// open stream is looked at.
bool still_open(std::FILE* stream, int descriptor) {
#ifdef __GLIBC__
  bool open = false;
  _IO_list_lock();
  for (std::FILE* at = _IO_iter_begin(); at != _IO_iter_end(); at = _IO_iter_next(at)) {
    if (_IO_iter_file(at) == stream) {
      open = fileno_unlocked(stream) == descriptor;
      break;
    }
  }
  _IO_list_unlock();
  return open;
#else
  const int saved_errno = errno;
  const bool open = fcntl(descriptor, F_GETFD) != -1;
  errno = saved_errno;
  return open;
#endif
}

// Whether two descriptors share one open file description (one OPEN): the
// kernel compares them where it can; else the same file, status flags and
// offset.
bool same_open_file(int one, int other) {
  const int saved_errno = errno;
  bool same = false;
#ifdef SYS_kcmp
  const pid_t self = getpid();
  const long order = syscall(SYS_kcmp, self, self, kcmp_file, one, other);
#else
  const long order = -1;
#endif
  if (order >= 0) {
    same = order == 0;
  } else {
    struct stat64 first {}, second {};
    same = fstat64(one, &first) == 0 && fstat64(other, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
           fcntl(one, F_GETFL) == fcntl(other, F_GETFL) &&
           lseek64(one, 0, SEEK_CUR) == lseek64(other, 0, SEEK_CUR);
  }
  errno = saved_errno;
  return same;
}

// The stream of a unit of the program's runtime on descriptor (see above);
// -1 with errno on failure.
address_integer host_unit_stream(std::int32_t unit, int descriptor) {
  // What the program wrote through the unit comes before the stream's
  // output. Output that cannot be written stays the unit's, and the
  // failure is reported: the stream would overtake it.
  if (host_write_pending(unit) != 0) return -1;
  std::lock_guard guard(host_streams_lock);
  if (host_streams == nullptr) host_streams = new (std::nothrow) std::vector<host_stream>;
  if (host_streams == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  auto known = std::find_if(host_streams->begin(), host_streams->end(),
                            [unit](const host_stream& made) { return made.unit == unit; });
  if (known != host_streams->end() && still_open(known->stream, known->descriptor) &&
      same_open_file(known->descriptor, descriptor))
    return address_of(known->stream);
  const int copy = dup(descriptor);
  if (copy == -1) return -1;
  std::FILE* stream = fdopen(copy, stream_mode(descriptor_access(descriptor)));
  if (stream == nullptr) {
    const int status = errno;
    close(copy);
    errno = status;
    return -1;
  }
  try {
    if (known != host_streams->end())
      *known = host_stream{unit, stream, copy};
    else
      host_streams->push_back(host_stream{unit, stream, copy});
  } catch (const std::bad_alloc&) {
    fclose(stream);
    errno = ENOMEM;
    return -1;
  }
  return address_of(stream);
}

}  // namespace

// The unit's stdio stream, made on its descriptor when it has none, as an
// address; -1 on failure.
QEL_EXPORT address_integer getfilep_(const std::int32_t* lunit) {
  const handle_guard held(lunit);
  if (!held.is_open()) {
    // Streams are made for gfortran's units: flang's get none.
    const int descriptor = held.descriptor_without_flang();
    if (descriptor < 0 || descriptor > largest_stream_descriptor) return -1;
    return host_unit_stream(*lunit, descriptor);
  }
  unit_record& unit = held.unit();
  if (unit.stream != nullptr) {
    unit.state |= unit_stream_given;
    return address_of(unit.stream);
  }
  if (unit.fd < 0 || unit.fd > largest_stream_descriptor) return -1;
  const std::uint32_t output_pending = unit_writable | unit_writing;
  if ((unit.state & output_pending) == output_pending) {
    // Output pending in the unit's buffer goes to the file before the
    // stream takes over the descriptor; the flush leaves the buffer empty.
    // Dropping output that could not be written would lose it: report the
    // failure and leave the unit as it was.
    if (const int status = qelrt::protocol::flush(unit); status != 0) {
      errno = status;
      return -1;
    }
  }
  std::FILE* stream = fdopen(unit.fd, stream_mode(unit.state));
  if (stream == nullptr) return -1;
  // Held like the unit; the release unlocks it.
  flockfile(stream);
  unit.stream = stream;
  unit.state |= unit_stream_given;
  return address_of(stream);
}
