// Calendar conversions of the time routines: broken-down time in the
// process's zone or in UTC, the date text and the nine-element time array.
#pragma once

#include <cstdint>
#include <ctime>

#include "frame/width.h"

// The date text: asctime's layout without its newline.
inline constexpr hidden_length date_text_length = 24;
// The elements of a time array.
inline constexpr int time_array_length = 9;

// The INTEGER*8 time values that the 64 forms accept: those a 32-bit time
// holds from the epoch on.
inline bool accepted_time_value(std::int64_t value) { return value >= 0 && value <= INT32_MAX; }

enum class time_zone { local, utc };

// The broken-down time of seconds. The local zone is that of TZ as it is at
// the call, so a program that changes TZ sees the change as localtime would
// show it, while the conversion itself stays reentrant.
std::tm broken_down(std::time_t seconds, time_zone zone);

// The broken-down local time of now.
std::tm local_now();

// Whether a CHARACTER result of length bytes holds the date text; when it
// does not, message goes to standard error.
bool date_text_fits(hidden_length length, const char* message);

// The date text of seconds in local time, blank-filled to length bytes (at
// least date_text_length).
void store_date_text(std::time_t seconds, char* result, hidden_length length);

// The nine fields of the broken-down time of seconds, in the order of the
// POSIX structure, each unchanged.
void store_time_array(std::time_t seconds, time_zone zone, std::int32_t* tarray);

// What the 64 forms give for a value they refuse: nine times -1.
void refuse_time_array(std::int32_t* tarray);
