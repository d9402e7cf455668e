#pragma once

#include <filesystem>

namespace ov::platform {

// Full path of the running program's executable; empty when the system cannot tell.
std::filesystem::path program_path();

}  // namespace ov::platform
