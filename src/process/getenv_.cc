#include <cstdlib>

#include "frame/util.h"
#include "frame/version.h"

// The value of the environment variable named by ename, blanks when it is
// unset or empty.
QEL_EXPORT void __getenv_(const char* ename, char* evalue, hidden_length ename_len,
                          hidden_length evalue_len) {
  char buffer[environment_buffer_size];
  heap_text block;
  const char* name = environment_name(ename, ename_len, buffer, block);
  // A long name whose heap block cannot be had counts as unset.
  const char* value = name != nullptr ? std::getenv(name) : nullptr;
  if (value == nullptr || value[0] == '\0') return blank_fill(evalue, evalue_len);
  __f90_b_char(value, evalue, evalue_len);
}
QEL_WEAK_ALIAS(__getenv_, getenv_);
