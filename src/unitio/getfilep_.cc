#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "frame/version.h"
#include "frame/width.h"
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

}  // namespace

// The unit's stdio stream, made on its descriptor when it has none, as an
// address; -1 on failure.
QEL_EXPORT address_integer getfilep_(const std::int32_t* lunit) {
  const handle_guard held(lunit);
  if (!held.is_open()) return -1;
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
