/*
 * Changes the process's current directory to the path strict_path makes of dirname.
 */
#include <unistd.h>

#include "files/path_calls.h"
#include "frame/version.h"

extern "C" int __chdir_(const char* dirname, hidden_length dirname_len) {
  return call_on_path(strict_path, dirname, dirname_len, chdir);
}
QEL_WEAK_ALIAS(__chdir_, chdir_);
