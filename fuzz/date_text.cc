// The date texts into CHARACTER results of any length, negative lengths
// included: ctime_ and ctime64_ of any time, fdate_ and date_ of now. A
// result too short for the 24 characters is left as it was; a long enough
// one holds the text, blank-padded, or ctime64_'s 24 asterisks for a time
// out of its range.
#include <time.h>

#include <cstring>
#include <string_view>

#include "fortran_call.h"
#include "libqel.h"

namespace {

constexpr std::size_t date_length = 24;

bool left_as_it_was(const fuzz::Block& result) { return result.all('\0'); }

// The 24 characters of asctime for seconds in local time, then blanks.
bool holds_date_of(const fuzz::Block& result, time_t seconds) {
  tm fields{};
  char text[26] = {};
  if (localtime_r(&seconds, &fields) == nullptr || asctime_r(&fields, text) == nullptr)
    return false;
  const std::string_view stored(result.data(), result.size());
  return stored.substr(0, date_length) == std::string_view(text, date_length) &&
         stored.find_first_not_of(' ', date_length) == std::string_view::npos;
}

// What follows the asterisks is left as it was.
bool holds_asterisks(const fuzz::Block& result) {
  const std::string_view stored(result.data(), result.size());
  return stored.substr(0, date_length) == std::string_view("************************") &&
         stored.find_first_not_of('\0', date_length) == std::string_view::npos;
}

bool fits(std::size_t result_len) {
  return fuzz::low_half(result_len) >= std::int32_t{date_length};
}

void date_of_time(fuzz::FortranCall& call) {
  const std::int32_t stime = call.integer();
  const std::size_t result_len = call.hidden_length();
  fuzz::Block result = fuzz::FortranCall::variable(result_len, '\0');
  ctime_(result.data(), result_len, &stime);
  fuzz::require(fits(result_len) ? holds_date_of(result, stime) : left_as_it_was(result),
                "ctime_ did not store the date of its time");
}

void date_of_time8(fuzz::FortranCall& call) {
  const std::int64_t stime = call.integer8();
  const std::size_t result_len = call.hidden_length();
  fuzz::Block result = fuzz::FortranCall::variable(result_len, '\0');
  ctime64_(result.data(), result_len, &stime);
  const bool in_range = stime >= 0 && stime <= INT32_MAX;
  if (!fits(result_len))
    fuzz::require(left_as_it_was(result), "ctime64_ changed a result too short for it");
  else
    fuzz::require(in_range ? holds_date_of(result, static_cast<time_t>(stime))
                           : holds_asterisks(result),
                  "ctime64_ did not store the date of its time");
}

void date_of_now(fuzz::FortranCall& call) {
  const std::size_t string_len = call.hidden_length();
  fuzz::Block string = fuzz::FortranCall::variable(string_len, '\0');
  fdate_(string.data(), string_len);
  fuzz::require(fits(string_len) ? string.none('\0') : left_as_it_was(string),
                "fdate_ did not store the date");
}

void short_date(fuzz::FortranCall& call) {
  const std::size_t buf_len = call.hidden_length();
  fuzz::Block buf = fuzz::FortranCall::variable(buf_len, '\0');
  date_(buf.data(), buf_len);
  const std::size_t stored = std::min<std::size_t>(buf.size(), 9);
  fuzz::require(std::memchr(buf.data(), '\0', stored) == nullptr,
                "date_ did not store its nine characters");
  fuzz::require(std::all_of(buf.data() + stored, buf.data() + buf.size(),
                            [](char ch) { return ch == '\0'; }),
                "date_ changed what follows its nine characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FortranCall call(data, size);
  switch (call.choice() % 4) {
    case 0:
      date_of_time(call);
      break;
    case 1:
      date_of_time8(call);
      break;
    case 2:
      date_of_now(call);
      break;
    default:
      short_date(call);
      break;
  }
  return 0;
}
