#include "frame/flang_runtime.h"
#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

namespace {

constexpr std::int32_t default_output_unit = 6;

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
    if (const int status = host_write_character(default_output_unit, ch, ch_len);
        status != not_open_there)
      return status;
    // flang's unit 6, closed: writing past it would break the order of the
    // program's output.
    if (flang_program()) return errno_status(EBADF);
    return write_standard_output(ch, ch_len);
  }
  return write_character(unit.unit(), ch, ch_len);
}
