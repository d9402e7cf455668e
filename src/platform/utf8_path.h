#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ov::platform {

// The project keeps text as UTF-8 in std::string. A path made from a std::string, or turned
// into one, goes through these two, which read and write UTF-8 on every system: on Windows the
// narrow forms of std::filesystem::path use the ANSI code page (mingw's even byte by byte), so
// a folder named Иван would come out garbled.
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace ov::platform
