#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/portable/environment.h"
#include "tools/portable/temp_folder.h"

namespace ov::app::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder : public portable::TempFolder {
 public:
  TempFolder() : portable::TempFolder("ov-app-test-") {}
};

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

using portable::ScopedEnv;

}  // namespace ov::app::testing
