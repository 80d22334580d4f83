#include <sys/stat.h>

#include "files/file_status.h"
#include "frame/version.h"

// As stat64_, but a final symbolic link is described itself, not its target.
QEL_WEAK int lstat64_(const char* name, std::int64_t* statb, hidden_length name_len) {
  return status_by_name(name, name_len, lstat64, statb);
}
