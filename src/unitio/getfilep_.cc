#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

#include "frame/host_runtime.h"
#include "frame/version.h"
#include "frame/width.h"
#include "unitio/host_unit.h"
#include "unitio/unit_handles.h"
#include "unitio/unit_protocol.h"

namespace {

// The descriptors a host stream can hold.
constexpr int largest_stream_descriptor = 255;

// The mode of a stream made for the unit, from its state bits.
const char* stream_mode(std::uint32_t state) {
  const bool readable = (state & unit_readable) != 0;
  if ((state & unit_writable) == 0) return "r";
  if ((state & unit_writing) != 0) return readable ? "w+" : "w";
  return readable ? "r+" : "w";
}

// Output pending in the unit's buffer goes to the file before the stream
// takes over the descriptor; the buffer is empty afterwards.
int flush_before_stream(unit_record& unit) {
  if (const std::int32_t status = __f90_flush_unit_r(&unit); status != 0) return status;
  empty_buffer(unit);
  return 0;
}

address_integer address_of(std::FILE* stream) {
  return reinterpret_cast<address_integer>(stream);
}

// Streams made for units of the program's own runtime. A stream sits on a
// duplicate of the unit's descriptor, so that the runtime closing the unit
// never leaves it on a descriptor that is closed or reused; it stays the
// caller's when the unit is closed or reopened.
struct host_stream {
  std::int32_t unit;
  int descriptor;
  std::FILE* stream;
};

std::mutex host_streams_lock;
// Made at first use and never destroyed: nothing of it runs at load or exit.
std::vector<host_stream>* host_streams = nullptr;

// The stream of a unit of the program's runtime, the same on every call
// while the unit stays on one descriptor; -1 with errno on failure.
address_integer host_unit_stream(std::int32_t unit, int descriptor) {
  std::lock_guard guard(host_streams_lock);
  if (host_streams == nullptr) host_streams = new (std::nothrow) std::vector<host_stream>;
  if (host_streams == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  auto known = std::find_if(host_streams->begin(), host_streams->end(),
                            [unit](const host_stream& made) { return made.unit == unit; });
  if (known != host_streams->end() && known->descriptor == descriptor)
    return address_of(known->stream);
  // What the program wrote through the unit comes before the stream's output.
  if (const host_fortran_runtime* host = find_host_fortran_runtime(); host != nullptr)
    host->flush(&unit);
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
      *known = host_stream{unit, descriptor, stream};
    else
      host_streams->push_back(host_stream{unit, descriptor, stream});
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
    const int descriptor = held.descriptor();
    if (descriptor < 0 || descriptor > largest_stream_descriptor) return -1;
    return host_unit_stream(*lunit, descriptor);
  }
  unit_record& unit = held.unit();
  if (unit.stream != nullptr) return address_of(unit.stream);
  if (unit.fd < 0 || unit.fd > largest_stream_descriptor) return -1;
  const std::uint32_t output_pending = unit_writable | unit_writing;
  if ((unit.state & output_pending) == output_pending) {
    // Dropping output that could not be written would lose it: report the
    // failure and leave the unit as it was.
    if (const int status = flush_before_stream(unit); status != 0) {
      errno = status;
      return -1;
    }
  }
  std::FILE* stream = fdopen(unit.fd, stream_mode(unit.state));
  if (stream == nullptr) return -1;
  // Held like the unit; the release unlocks it.
  flockfile(stream);
  unit.stream = stream;
  return address_of(stream);
}
