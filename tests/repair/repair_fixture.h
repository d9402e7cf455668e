#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/portable/temp_folder.h"

namespace ov::repair::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir : public portable::TempFolder {
 public:
  TempDir() : portable::TempFolder("ov-repair-") {}
};

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace ov::repair::testing
