#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

// A unit that is not ours: the program's own runtime's, or not open.
[[gnu::noinline]] int write_elsewhere(std::int32_t lunit, const char* ch, hidden_length ch_len) {
  return or_not_open(host_write_character(lunit, ch, ch_len));
}

// The common order, for everything the fast path leaves (out of line, so
// that the fast path needs no stack frame).
[[gnu::noinline]] int write_unit(std::int32_t lunit, const char* ch, hidden_length ch_len) {
  unit_guard unit(lunit);
  if (unit.failed()) return unit.failure_in_errno();
  if (!unit.is_open()) {
    unit.release();
    return write_elsewhere(lunit, ch, ch_len);
  }
  return write_character(unit.unit(), ch, ch_len);
}

}  // namespace

// Writes the first character of ch to unit lunit: 0 or an error number.
QEL_EXPORT int fputc_(const std::int32_t* lunit, const char* ch, hidden_length ch_len) {
  return write_character_directly<write_unit, write_elsewhere>(*lunit, ch, ch_len);
}
