#pragma once

#include <string>

namespace ov::platform {

// The system's own opening of a folder, document or address, one per system; desktop_open.cpp
// puts the test seam in front of it.
bool system_open(const std::string& target);

}  // namespace ov::platform
