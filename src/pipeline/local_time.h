#pragma once

#include <chrono>
#include <string>

namespace ov::pipeline {

// A moment in the computer's local time, broken down.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// `when` (default: now) in local time. Thread-safe.
LocalTime local_time(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// Seconds since the Unix epoch, with fraction.
double unix_seconds_now();

}  // namespace ov::pipeline
