#include <cstdint>

#include "frame/runtime.h"
#include "frame/util.h"
#include "frame/version.h"

// Argument k of the command line (0 the command name), blanks when there is
// no such argument.
extern "C" void __getarg_(const std::int32_t* k, char* arg, hidden_length arg_len) {
  if (*k < 0 || *k >= __xargc) return blank_fill(arg, arg_len);
  __f90_b_char(__xargv[*k], arg, arg_len);
}
QEL_WEAK_ALIAS(__getarg_, getarg_);
