#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "frame/util.h"
#include "frame/version.h"
#include "time/calendar.h"

namespace {

// Set by the first call in the process; one exchange, so threads that call
// together still see one warning.
std::atomic<std::int32_t> date_warning_given{0};

constexpr hidden_length short_date_length = 9;

}  // namespace

// The short date of now, dd-Mon-yy, into the first 9 characters of buf. A
// longer variable keeps what follows them; a shorter one gets as many as fit.
QEL_WEAK void date_(char* buf, hidden_length buf_len) {
  if (date_warning_given.exchange(1) == 0)
    std::fprintf(stderr,
                 "Computing time differences using the 2 digit year from "
                 "subroutine date is not safe after year 2000; use "
                 "date_and_time instead.\n");
  const std::tm now = local_now();
  // Room for any locale's month names; the text is cut or blank-padded to 9.
  char text[64] = {};
  if (std::strftime(text, sizeof text, "%d-%b-%y", &now) == 0) text[0] = '\0';
  char short_date[short_date_length];
  __f90_b_char(text, short_date, short_date_length);
  const hidden_length stored = std::clamp(buf_len, hidden_length{0}, short_date_length);
  std::memcpy(buf, short_date, static_cast<std::size_t>(stored));
}
