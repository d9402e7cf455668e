#pragma once

#include <filesystem>
#include <string>

namespace ov::platform {

// Sets an environment variable of this process, for itself and the programs it starts.
// Returns false when the system refuses (an invalid name, no memory).
bool set_environment_variable(const std::string& name, const std::string& value);

// The user's home folder (HOME, else the account's entry; USERPROFILE on Windows); empty when
// the system cannot tell.
std::filesystem::path home_folder();

}  // namespace ov::platform
