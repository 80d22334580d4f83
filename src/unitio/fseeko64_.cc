#include "frame/version.h"
#include "unitio/unit_dispatch.h"

// fseek_ with a 64-bit offset and the host's 64-bit calls.
QEL_WEAK int fseeko64_(const std::int32_t* lunit, const std::int64_t* offset,
                       const std::int32_t* from) {
  return seek_numbered_unit(*lunit, *offset, *from, offset_width::wide);
}
