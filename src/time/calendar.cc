/*
 * Turns epoch seconds into a date text or a nine-element array. Both go through broken_down, which
 * brings the zone up to date before a local conversion. store_date_text does not check the length
 * itself, so date_text_fits has to come first.
 */
#include "time/calendar.h"

#include <algorithm>
#include <cstdio>

#include "frame/util.h"
#include "time/local_zone.h"

std::tm broken_down(std::time_t seconds, time_zone zone) {
  std::tm fields{};
  if (zone == time_zone::utc) {
    gmtime_r(&seconds, &fields);
    return fields;
  }
  // localtime_r keeps the zone the C library read last.
  follow_local_zone();
  localtime_r(&seconds, &fields);
  return fields;
}

std::tm local_now() { return broken_down(std::time(nullptr), time_zone::local); }

bool date_text_fits(hidden_length length, const char* message) {
  if (length >= date_text_length) return true;
  std::fprintf(stderr, "%s", message);
  return false;
}

void store_date_text(std::time_t seconds, char* result, hidden_length length) {
  const std::tm fields = broken_down(seconds, time_zone::local);
  // asctime_r fails only past year 9999; the text is then blank.
  char text[26] = {};
  asctime_r(&fields, text);
  // asctime_r puts its newline at index 24, right after the 24 characters of text; this NUL cuts
  // it off.
  text[date_text_length] = '\0';
  __f90_b_char(text, result, length);
}

void store_time_array(std::time_t seconds, time_zone zone, std::int32_t* tarray) {
  const std::tm t = broken_down(seconds, zone);
  // Months count from 0 and years from 1900, so March 2024 is stored as 2 and 124.
  const int fields[time_array_length] = {t.tm_sec,  t.tm_min,  t.tm_hour, t.tm_mday, t.tm_mon,
                                         t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
  std::ranges::copy(fields, tarray);
}

void refuse_time_array(std::int32_t* tarray) { std::fill_n(tarray, time_array_length, -1); }
