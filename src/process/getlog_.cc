#include <unistd.h>

#include "frame/util.h"
#include "frame/version.h"

// The login name, blanks when the host has none for the process.
extern "C" void __getlog_(char* name, hidden_length name_len) {
  const char* login = getlogin();
  if (login == nullptr) return blank_fill(name, name_len);
  __f90_b_char(login, name, name_len);
}
QEL_WEAK_ALIAS(__getlog_, getlog_);
