#pragma once

#include "util/clock.h"

namespace ov::bridge {

// The run's one clock under the names the bridge has always used for it.
using util::Clock;
using util::ManualClock;
using util::SystemClock;

}  // namespace ov::bridge
