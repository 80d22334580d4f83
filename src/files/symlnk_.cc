/*
 * Makes a symbolic link; a target or link name converted to the empty string gives EINVAL.
 */
#include <unistd.h>

#include <cerrno>

#include "files/path_calls.h"
#include "frame/version.h"

extern "C" int __symlnk_(const char* target, const char* linkname, hidden_length target_len,
                         hidden_length linkname_len) {
  return call_on_paths(home_path, target, target_len, linkname, linkname_len, symlink, EINVAL);
}
QEL_WEAK_ALIAS(__symlnk_, symlnk_);
