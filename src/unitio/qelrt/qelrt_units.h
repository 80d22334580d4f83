// The units of our own runtime, as a provider: those connected through its
// API, held for the length of each operation (unitio/unit_guard.h) and
// worked on by the reading/writing protocol (unitio/unit_protocol.h).
#pragma once

#include <cstdint>

#include "qelrt/unit_record.h"
#include "unitio/unit_provider.h"

struct qelrt_units {
  QEL_UNIT_PROVIDER_OPERATIONS;
  // Not a unit our initialised runtime has no record of.
  static bool may_have(std::int32_t unit) { return !qelrt::known_absent(unit); }
  static constexpr bool gives_streams = true;
  static constexpr bool keeps_standard_streams = false;
};
