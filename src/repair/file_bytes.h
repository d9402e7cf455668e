#pragma once

#include <filesystem>
#include <string>

namespace ov::repair {

// The whole file. Throws std::filesystem::filesystem_error: no_such_file_or_directory when it
// is missing (or not a regular file), permission_denied when it can't be opened, io_error when
// reading breaks off.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace ov::repair
