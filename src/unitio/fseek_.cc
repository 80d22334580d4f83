#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

// Positions unit lunit offset bytes from the start (from 0), the logical
// position (1) or the end (2) of its file, through the host's 32-bit
// offsets: 0 or an error number.
QEL_WEAK int fseek_(const std::int32_t* lunit, const std::int32_t* offset,
                    const std::int32_t* from) {
  unit_guard unit(*lunit);
  if (unit.failed()) return unit.failure_in_errno();
  if (!unit.is_open()) {
    unit.release();
    return or_not_open(host_seek(*lunit, *offset, *from, offset_width::narrow));
  }
  return seek_unit(unit.unit(), *offset, *from, offset_width::narrow);
}
