#include "platform/program.h"

#include <system_error>

namespace ov::platform {

std::filesystem::path program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace ov::platform
