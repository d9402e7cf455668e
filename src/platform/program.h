#pragma once

#include <filesystem>

namespace ov::platform {

// Full path of the running program's executable; empty when the system cannot tell.
std::filesystem::path program_path();

}  // namespace ov::platform

namespace ov::platform {

// Gives the process a standard input, output and error where it has none (a program started
// from the desktop may have neither): each missing one reads nothing and discards what is
// written, so that nothing fails for want of a console.
void ensure_standard_streams();

}  // namespace ov::platform
