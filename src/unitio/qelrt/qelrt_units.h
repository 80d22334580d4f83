// The units of our own runtime, as a provider: those connected through its
// API, held for the length of each operation (unitio/unit_guard.h) and
// worked on by the reading/writing protocol (unitio/unit_protocol.h).
#pragma once

#include "unitio/unit_provider.h"

struct qelrt_units {
  QEL_UNIT_PROVIDER_OPERATIONS;
  static constexpr bool gives_streams = true;
  static constexpr bool keeps_standard_streams = false;
};
