#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

// ftell_ with a 64-bit position and the host's 64-bit calls.
QEL_WEAK std::int64_t ftello64_(const std::int32_t* lunit) {
  unit_guard unit(*lunit);
  if (unit.failed()) return -unit.failure_in_errno();
  if (!unit.is_open()) {
    unit.release();
    const std::int64_t position = host_tell(*lunit, offset_width::wide);
    return static_cast<std::int64_t>(position != not_open_there ? position : -errno_status(EBADF));
  }
  return tell_unit(unit.unit(), offset_width::wide);
}
