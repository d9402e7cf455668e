#pragma once

// What the test peers' programs share: reading a port argument and waiting for Ctrl+C.
#include <cstdlib>

#include "tools/portable/stop_signals.h"

namespace ov::sim {

// A whole number from `lowest` to 65535 (a port, or -1 where that means "none").
inline bool read_port_argument(const char* text, int& out, long lowest = 0) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!end || *end || value < lowest || value > 65535) return false;
  out = static_cast<int>(value);
  return true;
}

using portable::StopSignals;

}  // namespace ov::sim
