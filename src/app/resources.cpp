/*
 * Prefers a resource found beside the running program and otherwise returns the fallback path,
 * without checking that it exists.
 */
#include "app/resources.h"

#include <system_error>

#include "platform/program.h"

namespace ov::app {

std::filesystem::path resource_path(const std::filesystem::path& beside_program, const std::filesystem::path& otherwise) {
  const std::filesystem::path program = platform::program_path();
  if (!program.empty()) {
    std::filesystem::path beside = program.parent_path() / beside_program;
    std::error_code ec;
    // With `ec` passed, a path that cannot be examined counts as absent instead of throwing.
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return otherwise;
}

}  // namespace ov::app
