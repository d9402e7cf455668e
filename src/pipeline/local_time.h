#pragma once

#include <chrono>
#include <string>

#include "platform/local_clock.h"

namespace ov::pipeline {

// A moment in the computer's local time, broken down; local_time(when = now) gives it.
using platform::LocalTime;
using platform::local_time;

// Seconds since the Unix epoch, with fraction.
double unix_seconds_now();

}  // namespace ov::pipeline
