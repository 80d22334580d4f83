/*
 * Creates linkname as a symbolic link holding the converted target, which need not exist.
 */
#include <unistd.h>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

extern "C" int __symlnk_(const char* target, const char* linkname,
                         hidden_length target_len, hidden_length linkname_len) {
  path_buffer target_buffer, link_buffer;
  const converted_text to = home_path(target, target_len, target_buffer);
  if (!to) return to.status;
  const converted_text at = home_path(linkname, linkname_len, link_buffer);
  if (!at) return at.status;
  // Empty names are refused after both conversions, with EINVAL where __link_ gives ENAMETOOLONG.
  if (to.string[0] == '\0' || at.string[0] == '\0') return errno_status(EINVAL);
  return host_status(symlink(to.string, at.string));
}
QEL_WEAK_ALIAS(__symlnk_, symlnk_);
