#include "frame/version.h"
#include "unitio/unit_dispatch.h"
#include "unitio/unit_protocol.h"

namespace {

// A unit that is not ours: another runtime's, or not open.
[[gnu::noinline]] int read_elsewhere(std::int32_t lunit, char* ch, hidden_length ch_len) {
  return read_numbered_unit(lunit, ch, ch_len, end_mark::none, providers_asked::after_ours);
}

// The common order, for everything the fast path leaves (out of line, so
// that the fast path needs no stack frame).
[[gnu::noinline]] int read_unit(std::int32_t lunit, char* ch, hidden_length ch_len) {
  return read_numbered_unit(lunit, ch, ch_len, end_mark::none, providers_asked::all);
}

}  // namespace

// The next character of unit lunit into ch: 0, -1 at end of file (ch keeps
// its value), or an error number. It starts on a cache line, as fputc_.
QEL_WEAK __attribute__((aligned(64))) int fgetc_(const std::int32_t* lunit, char* ch,
                                                 hidden_length ch_len) {
  return read_character_directly<read_unit, read_elsewhere>(*lunit, ch, ch_len);
}
