#include "tools/portable/temp_folder.h"

#include <stdexcept>
#include <system_error>

#include "platform/random.h"

namespace ov::portable {
namespace {

std::string random_suffix() {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (unsigned char byte : platform::random_bytes(12)) suffix += digits[byte % 36];
  return suffix;
}

}  // namespace

// create_directory reports whether it made the folder, so a name another process took in the
// meantime is never shared.
TempFolder::TempFolder(const std::string& prefix) {
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / (prefix + random_suffix());
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ov::portable
