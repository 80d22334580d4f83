/*
 * Renames a file, replacing an existing one at the new name as the host does. Both names are
 * converted first, so a refused one leaves the files untouched.
 */
#include <cstdio>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

extern "C" int __rename_(const char* from, const char* to,
                         hidden_length from_len, hidden_length to_len) {
  path_buffer from_buffer, to_buffer;
  const converted_text old_path = lenient_path(from, from_len, from_buffer);
  if (!old_path) return old_path.status;
  const converted_text new_path = lenient_path(to, to_len, to_buffer);
  if (!new_path) return new_path.status;
  return host_status(std::rename(old_path.string, new_path.string));
}
QEL_WEAK_ALIAS(__rename_, rename_);
