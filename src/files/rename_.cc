/*
 * Renames a file; no empty_refusal is passed, so an empty converted path goes to the host.
 */
#include <stdio.h>

#include "files/path_calls.h"
#include "frame/version.h"

extern "C" int __rename_(const char* from, const char* to, hidden_length from_len,
                         hidden_length to_len) {
  return call_on_paths(lenient_path, from, from_len, to, to_len, rename);
}
QEL_WEAK_ALIAS(__rename_, rename_);
