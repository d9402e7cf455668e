#include "platform/processes.h"

namespace ov::platform {

// The process readings are Windows' (the program watched is a Windows program); elsewhere
// these are the neutral answers.
std::vector<ProcessEntry> list_processes() { return {}; }
std::string process_image_name(std::uint32_t) { return {}; }
std::optional<double> process_start_unix_seconds(std::uint32_t) { return std::nullopt; }

}  // namespace ov::platform
