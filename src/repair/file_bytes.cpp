#include "repair/file_bytes.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace ov::repair {

std::string read_file_bytes(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    throw fs::filesystem_error("The file can't be read", path, std::make_error_code(std::errc::no_such_file_or_directory));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw fs::filesystem_error("The file can't be read", path, std::make_error_code(std::errc::permission_denied));
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) throw fs::filesystem_error("The file can't be read", path, std::make_error_code(std::errc::io_error));
  return bytes;
}

}  // namespace ov::repair
