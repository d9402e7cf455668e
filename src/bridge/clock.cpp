#include "bridge/clock.h"

namespace ov::bridge {

double SystemClock::now() const {
  // Offset by one second so that even a clock read just after boot is never 0.
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return 1.0 + std::chrono::duration<double>(since).count();
}

std::int64_t SystemClock::unix_seconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace ov::bridge
