/*
 * Converts a time stamp to local calendar fields without a shared buffer.
 */
#include "platform/local_clock.h"

namespace ov::platform {

std::tm local_calendar(std::time_t seconds) {
  std::tm tm{};
  localtime_s(&tm, &seconds);
  return tm;
}

}  // namespace ov::platform
