#include "frame/version.h"
#include "unitio/unit_dispatch.h"

// Positions unit lunit offset bytes from the start (from 0), the logical
// position (1) or the end (2) of its file, through the host's 32-bit
// offsets: 0 or an error number.
QEL_WEAK int fseek_(const std::int32_t* lunit, const std::int32_t* offset,
                    const std::int32_t* from) {
  return seek_numbered_unit(*lunit, *offset, *from, offset_width::narrow);
}
