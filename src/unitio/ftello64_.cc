#include "frame/version.h"
#include "unitio/unit_dispatch.h"

// ftell_ with a 64-bit position and the host's 64-bit calls.
QEL_WEAK std::int64_t ftello64_(const std::int32_t* lunit) {
  return tell_numbered_unit(*lunit, offset_width::wide);
}
