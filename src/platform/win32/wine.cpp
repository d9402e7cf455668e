#include "platform/wine.h"

namespace ov::platform {

// Windows runs TallyPrime itself: there is no Wine to look into.
std::vector<std::filesystem::path> wine_prefixes() { return {}; }
std::optional<std::filesystem::path> wine_prefix_of(const std::filesystem::path&) { return std::nullopt; }
std::optional<std::filesystem::path> path_in_wine_prefix(const std::filesystem::path&, std::string_view) {
  return std::nullopt;
}
std::vector<std::string> local_locations(std::string_view windows_path) { return {std::string(windows_path)}; }
std::string WineProcess::native_program() const { return program; }
std::string WineProcess::image_name() const { return program; }
std::optional<WineProcess> wine_process(std::uint32_t) { return std::nullopt; }
bool start_under_wine(const std::filesystem::path&, const std::filesystem::path&) { return false; }

}  // namespace ov::platform
