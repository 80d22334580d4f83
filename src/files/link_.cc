/*
 * Makes a hard link, refusing with ENAMETOOLONG when either name converts to the empty string.
 */
#include <unistd.h>

#include <cerrno>

#include "files/path_calls.h"
#include "frame/version.h"

extern "C" int __link_(const char* existing, const char* new_name, hidden_length existing_len,
                       hidden_length new_len) {
  return call_on_paths(home_path, existing, existing_len, new_name, new_len, link, ENAMETOOLONG);
}
QEL_WEAK_ALIAS(__link_, link_);
