#include "frame/version.h"
#include "unitio/unit_dispatch.h"

// Pushes the pending output of unit lunit to its file: 0 or an error number.
// A unit that is not open has nothing to push.
QEL_WEAK int flush_(const std::int32_t* lunit) { return flush_numbered_unit(*lunit); }
