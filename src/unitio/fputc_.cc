#include "frame/version.h"
#include "unitio/unit_dispatch.h"
#include "unitio/unit_protocol.h"

namespace {

// A unit that is not ours: another runtime's, or not open.
[[gnu::noinline]] int write_elsewhere(std::int32_t lunit, const char* ch, hidden_length ch_len) {
  return write_numbered_unit(lunit, ch, ch_len, providers_asked::after_ours);
}

// The common order, for everything the fast path leaves (out of line, so
// that the fast path needs no stack frame).
[[gnu::noinline]] int write_unit(std::int32_t lunit, const char* ch, hidden_length ch_len) {
  return write_numbered_unit(lunit, ch, ch_len, providers_asked::all);
}

}  // namespace

// Writes the first character of ch to unit lunit: 0 or an error number.
// Its fast path takes a few nanoseconds, which moved by a quarter with
// where the routine happened to start: it starts on a cache line.
QEL_EXPORT __attribute__((aligned(64))) int fputc_(const std::int32_t* lunit, const char* ch,
                                                   hidden_length ch_len) {
  return write_character_directly<write_unit, write_elsewhere>(*lunit, ch, ch_len);
}
