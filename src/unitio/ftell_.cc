#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

// The logical position of unit lunit (its file position corrected by what
// its buffer holds), or minus an error number; EOVERFLOW beyond 2147483647.
QEL_WEAK std::int32_t ftell_(const std::int32_t* lunit) {
  unit_guard unit(*lunit);
  if (unit.failed()) return -unit.failure_in_errno();
  if (!unit.is_open()) {
    unit.release();
    return static_cast<std::int32_t>(or_not_open(host_tell(*lunit, offset_width::narrow)));
  }
  return static_cast<std::int32_t>(tell_unit(unit.unit(), offset_width::narrow));
}
