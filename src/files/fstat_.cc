#include "files/file_status.h"
#include "frame/file32.h"
#include "frame/version.h"

// The status of the file open on unit lunit, as thirteen INTEGERs: 0 or an
// error number (EOVERFLOW for a field too wide).
QEL_WEAK int fstat_(const std::int32_t* lunit, std::int32_t* statb) {
  return status_by_unit(*lunit, fstat_32, statb);
}
