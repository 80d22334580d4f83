#include <cstdint>

#include "frame/version.h"
#include "time/calendar.h"

// CHARACTER FUNCTION ctime(stime): the result buffer and its length arrive
// first. A result shorter than the date text is left as it was.
extern "C" void __ctime_(char* result, hidden_length result_len, const std::int32_t* stime) {
  if (!date_text_fits(result_len, "Error in ctime: bad call\n")) return;
  store_date_text(*stime, result, result_len);
}
QEL_WEAK_ALIAS(__ctime_, ctime_);
