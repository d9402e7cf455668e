#pragma once

#include <filesystem>

namespace ov::app {

// A file or folder the program ships: `beside_program` (relative to the program's own folder)
// when it is there, as in an installed copy; otherwise `otherwise` (its place in the source or
// build tree), for a program run from its build tree.
std::filesystem::path resource_path(const std::filesystem::path& beside_program, const std::filesystem::path& otherwise);

}  // namespace ov::app
