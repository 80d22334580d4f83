#include "frame/version.h"
#include "unitio/unit_dispatch.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

// The host's standard output, when the default output unit is not open. The
// byte may stay in the stream's buffer.
int write_standard_output(const char* ch, hidden_length ch_len) {
  if (ch_len <= 0) return 0;
  flockfile(stdout);
  int status = 0;
  if (putc_unlocked(*ch, stdout) == EOF) {
    status = host_failure();
    clearerr_unlocked(stdout);
  }
  funlockfile(stdout);
  return status;
}

}  // namespace

// Writes the first character of ch to the default output unit: 0 or an
// error number.
QEL_WEAK int putc_(const char* ch, hidden_length ch_len) {
  if (int status = initialise_runtime(); status != 0) return errno_status(status);
  default_unit_guard unit(__f90_get_default_output_unit());
  if (!unit.is_open()) {
    unit.release();
    // The program's own unit 6, else the host's standard output.
    if (const unit_outcome written = write_program_unit(qelrt::standard_output_unit, ch, ch_len);
        written.is_served())
      return written.status();
    // flang's unit 6, closed: writing past it would break the order of the
    // program's output.
    if (program_keeps_standard_streams()) return errno_status(EBADF);
    return write_standard_output(ch, ch_len);
  }
  return write_character(unit.unit(), ch, ch_len);
}
