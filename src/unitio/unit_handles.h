// The entry shared by the routines that hand out a unit's host handles.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/status.h"
#include "unitio/unit_guard.h"

// The entry of the routines that return -1 on failure: initialise, refuse a
// missing unit argument with 1056, then the unit guard's order. Every
// failure up to the lookup goes into errno; a unit that is not open leaves
// errno alone. The unit is released when the guard ends.
class handle_guard {
 public:
  explicit handle_guard(const std::int32_t* lunit)
      : held_(enter(lunit)), number_(lunit != nullptr ? *lunit : 0) {
    if (held_.failed()) held_.failure_in_errno();
  }
  handle_guard(const handle_guard&) = delete;
  handle_guard& operator=(const handle_guard&) = delete;

  // Whether the unit is held and ours; if not, the routine looks at
  // descriptor(), which is -1 when the unit is open nowhere (with 1001 in
  // errno for a negative number).
  bool is_open() const { return !held_.failed() && held_.is_open(); }
  unit_record& unit() const { return held_.unit(); }
  int descriptor() const { return refused_when_negative(held_.descriptor()); }
  int descriptor_for_stream() const { return refused_when_negative(held_.descriptor_for_stream()); }

 private:
  int refused_when_negative(int descriptor) const {
    if (descriptor < 0 && !held_.failed() && number_ < 0) held_.not_open_failure();
    return descriptor;
  }

  static unit_guard enter(const std::int32_t* lunit) {
    if (const std::int32_t status = initialise_runtime(); status != 0)
      return unit_guard::failure(status);
    if (lunit == nullptr) return unit_guard::failure(error_no_unit);
    return unit_guard(*lunit);
  }

  unit_guard held_;
  std::int32_t number_;
};
