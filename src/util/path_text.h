#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ov::util {

// A path from UTF-8 text. Windows reads a plain narrow string in the ANSI code page, so
// paths always go through char8_t.
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A path as UTF-8 text.
inline std::string path_to_utf8(const std::filesystem::path& p) {
  auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace ov::util
