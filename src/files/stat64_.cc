#include <sys/stat.h>

#include "files/file_status.h"
#include "frame/version.h"

// The status of the file called name, following a final symbolic link, as
// thirteen INTEGER*8: 0 or an error number.
QEL_WEAK int stat64_(const char* name, std::int64_t* statb, hidden_length name_len) {
  return status_by_name(name, name_len, stat64, statb);
}
