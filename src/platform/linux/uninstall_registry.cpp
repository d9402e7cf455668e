#include "platform/uninstall_registry.h"

namespace ov::platform {

std::vector<UninstallEntry> uninstall_entries() { return {}; }

}  // namespace ov::platform
