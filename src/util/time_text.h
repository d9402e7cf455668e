#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ov::util {

// A moment broken down into calendar fields, to the millisecond: local time or UTC, as the
// function that made it says.
struct CalendarTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// `t` written out by `pattern`: %Y the year in four digits; %m, %d, %H, %M, %S the month, day,
// hour, minute and second in two; %L the millisecond in three; %% a percent sign; every other
// character as it is.
std::string time_text(const CalendarTime& t, std::string_view pattern);

// `when` in UTC.
CalendarTime utc_time(std::chrono::system_clock::time_point when);

}  // namespace ov::util
