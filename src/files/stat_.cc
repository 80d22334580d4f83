#include "files/file_status.h"
#include "frame/file32.h"
#include "frame/version.h"

// The status of the file called name, following a final symbolic link, as
// thirteen INTEGERs: 0 or an error number (EOVERFLOW for a field too wide).
QEL_WEAK int stat_(const char* name, std::int32_t* statb, hidden_length name_len) {
  return status_by_name(name, name_len, stat_32, statb);
}
