/*
 * Seeks a unit open here while its guard is held, and passes any other to host_seek.
 */
#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

// fseek_ with a 64-bit offset and the host's 64-bit calls.
QEL_WEAK int fseeko64_(const std::int32_t* lunit, const std::int64_t* offset,
                       const std::int32_t* from) {
  unit_guard unit(*lunit);
  if (unit.failed()) return unit.failure_in_errno();
  if (!unit.is_open()) {
    // Released first, so that host_seek runs without the guard held.
    unit.release();
    return or_not_open(host_seek(*lunit, *offset, *from, offset_width::wide));
  }
  return seek_unit(unit.unit(), *offset, *from, offset_width::wide);
}
