#include <sys/utsname.h>

#include <cerrno>
#include <cstdint>

#include "frame/util.h"
#include "frame/version.h"

// The host's node name; 0, or the host's error number with name untouched.
extern "C" std::int32_t __hostnm_(char* name, hidden_length name_len) {
  struct utsname host;
  if (uname(&host) == -1) return errno;
  __f90_b_char(host.nodename, name, name_len);
  return 0;
}
QEL_WEAK_ALIAS(__hostnm_, hostnm_);
