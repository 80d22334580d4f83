/*
 * Makes new_name a hard link to existing. Both names are converted before the host is called, each
 * into its own buffer.
 */
#include <unistd.h>

#include "frame/status.h"
#include "frame/util.h"
#include "frame/version.h"

extern "C" int __link_(const char* existing, const char* new_name,
                       hidden_length existing_len, hidden_length new_len) {
  path_buffer existing_buffer, new_buffer;
  const converted_text from = home_path(existing, existing_len, existing_buffer);
  if (!from) return from.status;
  const converted_text to = home_path(new_name, new_len, new_buffer);
  if (!to) return to.status;
  // Either name being empty after conversion ends here, where the host would answer ENOENT.
  if (from.string[0] == '\0' || to.string[0] == '\0')
    return errno_status(ENAMETOOLONG);
  return host_status(link(from.string, to.string));
}
QEL_WEAK_ALIAS(__link_, link_);
