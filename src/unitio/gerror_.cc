#include <cerrno>

#include "frame/util.h"
#include "frame/version.h"
#include "qelrt/errors.h"

// The message text of errno, blank-padded into string, or its beginning when
// string is shorter. Also serves string = gerror(), whose result buffer and
// length arrive the same way.
QEL_WEAK void gerror_(char* string, hidden_length string_len) {
  __f90_b_char(qelrt::error_text(errno), string, string_len);
}
