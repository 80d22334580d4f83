#include <sys/stat.h>

#include "files/file_status.h"
#include "frame/version.h"

// The status of the file open on unit lunit, as thirteen INTEGER*8: 0 or an
// error number.
QEL_WEAK int fstat64_(const std::int32_t* lunit, std::int64_t* statb) {
  return status_by_unit(*lunit, fstat64, statb);
}
