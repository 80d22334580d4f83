#include "frame/util.h"
#include "frame/version.h"

// The position of the last byte that is not a blank, or 0.
extern "C" std::int32_t __lnblnk_(const char* string, hidden_length string_len) {
  return static_cast<std::int32_t>(trimmed_length(string, string_len));
}
QEL_WEAK_ALIAS(__lnblnk_, lnblnk_);
