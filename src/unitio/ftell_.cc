#include "frame/version.h"
#include "unitio/unit_dispatch.h"

// The logical position of unit lunit (its file position corrected by what
// its buffer holds), or minus an error number; EOVERFLOW beyond 2147483647.
QEL_WEAK std::int32_t ftell_(const std::int32_t* lunit) {
  return static_cast<std::int32_t>(tell_numbered_unit(*lunit, offset_width::narrow));
}
