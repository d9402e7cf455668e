#include "platform/processes.h"

namespace ov::platform {

double filetime_to_unix_seconds(std::uint64_t ticks) {
  constexpr double TICKS_PER_SECOND = 10'000'000.0;
  constexpr double SECONDS_1601_TO_1970 = 11'644'473'600.0;
  return static_cast<double>(ticks) / TICKS_PER_SECOND - SECONDS_1601_TO_1970;
}

}  // namespace ov::platform
