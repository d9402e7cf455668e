/*
 * Turns a failed read into a filesystem_error that keeps the path and error code for whoever
 * catches it.
 */
#include "repair/file_bytes.h"

#include "util/file.h"

namespace ov::repair {

std::string read_file_bytes(const std::filesystem::path& path) {
  std::error_code why;
  std::optional<std::string> bytes = util::read_file(path, &why);
  if (!bytes) throw std::filesystem::filesystem_error("The file can't be read", path, why);
  return std::move(*bytes);
}

}  // namespace ov::repair
