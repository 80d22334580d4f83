#include <cstdint>

#include "frame/version.h"
#include "unitio/unit_guard.h"

// The unit's file descriptor, or -1.
QEL_EXPORT std::int32_t getfd_(const std::int32_t* lunit) {
  const handle_guard held(lunit);
  return held.descriptor();
}
