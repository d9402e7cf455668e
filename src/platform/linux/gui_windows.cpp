#include "platform/gui_windows.h"

namespace ov::platform {

std::vector<WindowInfo> visible_windows_of(const std::vector<std::uint32_t>&) { return {}; }

}  // namespace ov::platform
