// The units of gfortran's runtime: those a program opened with OPEN (NEWUNIT
// ones too) and its preconnected 0, 5 and 6, reached through the runtime's
// entry points (gfortran_runtime.h).
//
// The library's checks keep their order and numbers: 1029 and 1028 for a
// unit not opened for reading or writing (from the descriptor's access
// mode), end_of_file with CH unchanged, the read's or write's own number
// when it fails. Read-ahead that the runtime holds for its own READ is given
// back to the file before a character is read or written, where the unit
// can be positioned, inside the runtime's own locked FTELL: with several
// threads on the unit each character moves once, and a READ in another
// thread is never read again.
#pragma once

#include <cstdint>

#include "unitio/gfortran/gfortran_runtime.h"
#include "unitio/unit_provider.h"

struct gfortran_units {
  QEL_UNIT_PROVIDER_OPERATIONS;
  // Not in a process known to have no gfortran runtime, nor a number it
  // never hands out.
  static bool may_have(std::int32_t unit) {
    bool settled = false;
    const gfortran_runtime* const found = gfortran_runtime_found.published(settled);
    return gfortran_may_have(unit) && (!settled || found != nullptr);
  }
  static constexpr bool gives_streams = true;
  static constexpr bool keeps_standard_streams = false;
};
