#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

// A unit that is not ours: the program's own runtime's, or not open.
[[gnu::noinline]] int read_elsewhere(std::int32_t lunit, char* ch, hidden_length ch_len) {
  return or_not_open(host_read_character(lunit, ch, ch_len, end_mark::none));
}

// The common order, for everything the fast path leaves (out of line, so
// that the fast path needs no stack frame).
[[gnu::noinline]] int read_unit(std::int32_t lunit, char* ch, hidden_length ch_len) {
  unit_guard unit(lunit);
  if (unit.failed()) return unit.failure_in_errno();
  if (!unit.is_open()) {
    unit.release();
    return read_elsewhere(lunit, ch, ch_len);
  }
  return read_character(unit.unit(), ch, ch_len, end_mark::none);
}

}  // namespace

// The next character of unit lunit into ch: 0, -1 at end of file (ch keeps
// its value), or an error number.
QEL_WEAK int fgetc_(const std::int32_t* lunit, char* ch, hidden_length ch_len) {
  return read_character_directly<read_unit, read_elsewhere>(*lunit, ch, ch_len);
}
