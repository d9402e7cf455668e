#include "app/resources.h"

#include <system_error>

#include "ov/build_config.h"
#include "platform/program.h"

namespace ov::app {

std::filesystem::path resource_path(const std::filesystem::path& beside_program,
                                    const std::filesystem::path& in_source_tree) {
  const std::filesystem::path program = platform::program_path();
  if (!program.empty()) {
    std::filesystem::path beside = program.parent_path() / beside_program;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return std::filesystem::path(build::SOURCE_DIR) / in_source_tree;
}

}  // namespace ov::app
