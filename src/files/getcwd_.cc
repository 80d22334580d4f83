#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "frame/util.h"
#include "frame/version.h"

// The current directory, blank-padded into dirname: 0, -1 when dirname is too
// short (it then holds the leading part), or an error number.
extern "C" int __getcwd_(char* dirname, hidden_length dirname_len) {
  path_buffer path;
  if (getcwd(path, sizeof path) == nullptr) return errno;
  __f90_b_char(path, dirname, dirname_len);
  return dirname_len < static_cast<std::int64_t>(std::strlen(path)) ? -1 : 0;
}
QEL_WEAK_ALIAS(__getcwd_, getcwd_);
