#include <ctime>

#include "frame/version.h"
#include "time/calendar.h"

// The date text of now. Serves both CALL fdate(string) and string = fdate():
// each passes a buffer and its length. A variable too short for the text is
// left as it was.
extern "C" void __fdate_(char* string, hidden_length string_len) {
  if (!date_text_fits(string_len, "Error in fdate: buffer is too short\n")) return;
  store_date_text(std::time(nullptr), string, string_len);
}
QEL_WEAK_ALIAS(__fdate_, fdate_);
