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
    return static_cast<std::int64_t>(or_not_open(host_tell(*lunit, offset_width::wide)));
  }
  return tell_unit(unit.unit(), offset_width::wide);
}
