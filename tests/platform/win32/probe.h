#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace ov::platform::testing {

// The helper program built beside this suite.
inline std::filesystem::path probe_program() { return PLATFORM_PROBE; }

// Polls `ready` until it holds or `limit` passes; whether it held.
inline bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace ov::platform::testing
