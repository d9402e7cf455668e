#pragma once

#include <string>

namespace ov::platform {

// Sets an environment variable of this process, for itself and the programs it starts.
// Returns false when the system refuses (an invalid name, no memory).
bool set_environment_variable(const std::string& name, const std::string& value);

}  // namespace ov::platform
