#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace ov::util {

// The whole of the regular file at `path`, or nothing when it is missing, is not a regular file
// or cannot be read. `why`, when given, then says which: no_such_file_or_directory,
// permission_denied (it cannot be opened) or io_error (reading broke off).
std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code* why = nullptr);

}  // namespace ov::util
