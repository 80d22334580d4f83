#include "files/file_status.h"
#include "frame/file32.h"
#include "frame/version.h"

// As stat_, but a final symbolic link is described itself, not its target.
QEL_WEAK int lstat_(const char* name, std::int32_t* statb, hidden_length name_len) {
  return status_by_name(name, name_len, lstat_32, statb);
}
