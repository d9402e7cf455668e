#pragma once

namespace ov::platform {

// True when this build runs on Windows. Callers use it to give the neutral answers elsewhere
// instead of guessing at readings that only Windows can make.
constexpr bool is_windows() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

}  // namespace ov::platform
