#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "eventually.h"

namespace ov::platform::testing {

// The helper program built beside this suite.
inline std::filesystem::path probe_program() { return PLATFORM_PROBE; }

using ov::eventually;

}  // namespace ov::platform::testing
