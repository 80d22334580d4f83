#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "frame/mutex_hold.h"
#include "frame/version.h"
#include "frame/width.h"
#include "qelrt/glibc_stdio.h"
#include "qelrt/growing_array.h"
#include "unitio/program_units.h"
#include "unitio/unit_guard.h"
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

address_integer address_of(std::FILE* stream) { return reinterpret_cast<address_integer>(stream); }

// Streams made for units of the program's own runtime, one for each unit
// number: the last one made. A stream sits on a duplicate of the unit's
// descriptor, so that the runtime closing the unit never leaves it on a
// descriptor that is closed or reused. It is the caller's: the library
// never closes it, and hands it out again only while the caller has not
// closed it and the unit is still on the same open file (the same OPEN).
// Anything else gets a new stream.
struct program_stream {
  std::int32_t unit;
  std::FILE* stream;
  int descriptor;  // the stream's own
};

pthread_mutex_t program_streams_lock = PTHREAD_MUTEX_INITIALIZER;
// Made at first use and never destroyed: nothing of it runs at load or exit.
qelrt::growing_array<program_stream>* program_streams = nullptr;

// Whether two descriptors share one open file description (one OPEN): the
// kernel compares them where it can; else the same file, status flags and
// offset.
bool same_open_file(int one, int other) {
  const errno_kept kept;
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
    struct stat64 first = {};
    struct stat64 second = {};
    same = fstat64(one, &first) == 0 && fstat64(other, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
           fcntl(one, F_GETFL) == fcntl(other, F_GETFL) &&
           lseek64(one, 0, SEEK_CUR) == lseek64(other, 0, SEEK_CUR);
  }
  return same;
}

// The stream of a unit of the program's runtime on descriptor (see above);
// -1 with errno on failure.
address_integer program_unit_stream(std::int32_t unit, int descriptor) {
  // What the program wrote through the unit comes before the stream's
  // output. Output that cannot be written stays the unit's, and the
  // failure is reported: the stream would overtake it.
  if (program_unit_write_pending(unit) != 0) return -1;
  const mutex_hold guard(program_streams_lock);
  if (program_streams == nullptr) {
    void* block = std::malloc(sizeof(qelrt::growing_array<program_stream>));
    if (block == nullptr) {
      errno = ENOMEM;
      return -1;
    }
    program_streams = new (block) qelrt::growing_array<program_stream>;
  }
  program_stream* known =
      std::find_if(program_streams->begin(), program_streams->end(),
                   [unit](const program_stream& made) { return made.unit == unit; });
  if (known != program_streams->end() &&
      qelrt::still_open_stream(known->stream, known->descriptor) &&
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
  if (known != program_streams->end()) {
    *known = program_stream{unit, stream, copy};
  } else if (!program_streams->push_back(program_stream{unit, stream, copy})) {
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
    // Streams are made for the units of runtimes that give them.
    const int descriptor = held.descriptor_for_stream();
    if (descriptor < 0 || descriptor > largest_stream_descriptor) return -1;
    return program_unit_stream(*lunit, descriptor);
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
