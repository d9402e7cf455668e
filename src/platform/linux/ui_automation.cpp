#include "platform/ui_automation.h"

namespace ov::platform {

std::optional<std::string> run_dialog_text_script(const std::string&, double) { return std::nullopt; }

}  // namespace ov::platform
