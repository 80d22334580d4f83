#include "frame/version.h"
#include "frame/width.h"

// The address of the caller's variable, never read; pointer-width so that
// it stays whole on a 64-bit host.
extern "C" address_integer __loc_(const void* variable) {
  return reinterpret_cast<address_integer>(variable);
}
QEL_WEAK_ALIAS(__loc_, loc_);
