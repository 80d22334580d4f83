#include "frame/version.h"
#include "unitio/unit_dispatch.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

// The host's standard input, when the default input unit is not open.
int read_standard_input(char* ch, hidden_length ch_len) {
  if (ch_len <= 0) return 0;
  flockfile(stdin);
  const int status = qelrt::protocol::read_byte(stdin, *ch);
  funlockfile(stdin);
  if (status != 0) mark_end(ch, end_mark::byte_255);
  return status > 0 ? errno_status(status) : status;
}

}  // namespace

// The next character of the default input unit into ch: 0, or -1 at end of
// file and an error number, both with ch set to the byte 255 when the read
// itself failed.
QEL_WEAK int getc_(char* ch, hidden_length ch_len) {
  if (int status = initialise_runtime(); status != 0) {
    if (ch_len > 0) mark_end(ch, end_mark::byte_255);
    return errno_status(status);
  }
  default_unit_guard unit(__f90_get_default_input_unit());
  if (!unit.is_open()) {
    unit.release();
    // The program's own unit 5, else the host's standard input.
    if (const unit_outcome read =
            read_program_unit(qelrt::standard_input_unit, ch, ch_len, end_mark::byte_255);
        read.is_served())
      return read.status();
    // flang's unit 5, closed: reading under it would take what its READ is
    // owed.
    if (program_keeps_standard_streams()) return errno_status(EBADF);
    return read_standard_input(ch, ch_len);
  }
  return read_character(unit.unit(), ch, ch_len, end_mark::byte_255);
}
