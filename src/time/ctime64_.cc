#include <cstdint>
#include <cstring>

#include "frame/version.h"
#include "time/calendar.h"

// CHARACTER FUNCTION ctime64(stime): the date text of a value from 0 to
// 2147483647, else 24 asterisks (what follows them is left as it was).
extern "C" void __ctime64_(char* result, hidden_length result_len, const std::int64_t* stime) {
  // The length is tested before the range.
  if (!date_text_fits(result_len, "Error in ctime64: bad call\n")) return;
  if (!accepted_time_value(*stime)) {
    std::memset(result, '*', date_text_length);
    return;
  }
  store_date_text(static_cast<std::int32_t>(*stime), result, result_len);
}
QEL_WEAK_ALIAS(__ctime64_, ctime64_);
