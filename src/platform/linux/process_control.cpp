#include "platform/process_control.h"

namespace ov::platform {

std::string process_path(std::uint32_t) { return {}; }
bool bring_to_front(std::uintptr_t) { return false; }
bool post_close(std::uintptr_t) { return false; }
bool terminate_checked(std::uint32_t, const std::function<bool(const std::string&)>&) { return false; }
long shell_open(const std::string&, const std::string&) { return 0; }
std::optional<bool> process_elevated(std::uint32_t) { return std::nullopt; }
bool self_elevated() { return false; }

}  // namespace ov::platform
