#pragma once

#include <chrono>
#include <ctime>

#include "util/time_text.h"

namespace ov::platform {

// A moment in the computer's local time (its zone and summer time), broken down to the
// millisecond.
using LocalTime = util::CalendarTime;

// `when` (the run's clock's wall_time(), say) in local time. Thread-safe.
LocalTime local_time(std::chrono::system_clock::time_point when);

// The system's own breakdown of `seconds` into local time, in its re-entrant form (std::localtime
// shares one buffer with every other caller).
std::tm local_calendar(std::time_t seconds);

}  // namespace ov::platform
