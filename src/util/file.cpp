#include "util/file.h"

#include <fstream>
#include <iterator>

namespace ov::util {
namespace {

std::nullopt_t failed(std::error_code* why, std::errc reason) {
  if (why) *why = std::make_error_code(reason);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code* why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return failed(why, std::errc::no_such_file_or_directory);
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed(why, std::errc::permission_denied);
  // Read at the size the folder gives (a state file is megabytes), then whatever the file has
  // grown by since.
  const auto size = std::filesystem::file_size(path, ec);
  std::string bytes(ec ? 0 : static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in) bytes.append(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return failed(why, std::errc::io_error);
  return bytes;
}

}  // namespace ov::util
