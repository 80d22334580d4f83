// The units of our own runtime, as a provider: those connected through its
// API, held for the length of each operation (unitio/unit_guard.h) and
// worked on by the reading/writing protocol (unitio/unit_protocol.h).
#pragma once

#include "unitio/unit_provider.h"

extern const unit_provider qelrt_units;
