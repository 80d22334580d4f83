#include "frame/flang_runtime.h"
#include "frame/version.h"
#include "unitio/host_unit.h"
#include "unitio/unit_guard.h"
#include "unitio/unit_protocol.h"

// Pushes the pending output of unit lunit to its file: 0 or an error number.
// A unit that is not open has nothing to push.
QEL_WEAK int flush_(const std::int32_t* lunit) {
  unit_guard unit(*lunit);
  if (unit.failed()) return unit.failure_in_errno();
  if (!unit.is_open()) {
    unit.release();
    if (flush_flang_unit(*lunit)) return 0;
    const int status = host_flush(*lunit);
    return status != not_open_there ? status : 0;
  }
  return flush_output(unit.unit());
}
