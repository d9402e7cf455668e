#include "platform/elevated_powershell.h"

namespace ov::platform {

ElevatedRun run_elevated_powershell(std::string_view, double) { return ElevatedRun::declined; }

}  // namespace ov::platform
