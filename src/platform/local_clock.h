#pragma once

#include <chrono>
#include <ctime>

namespace ov::platform {

// A moment in the computer's local time (its zone and summer time), broken down to the
// millisecond.
struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// `when` (default: now) in local time. Thread-safe.
LocalTime local_time(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// The system's own breakdown of `seconds` into local time, in its re-entrant form (std::localtime
// shares one buffer with every other caller).
std::tm local_calendar(std::time_t seconds);

}  // namespace ov::platform
