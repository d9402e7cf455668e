#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ov::platform {

// A variable of this process's environment as UTF-8 (on Windows read in its wide form, never
// through the ANSI code page); nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// A variable that names a folder or file, as a path; nothing when it is not set or empty.
std::optional<std::filesystem::path> environment_path(const std::string& name);

// Sets an environment variable of this process from UTF-8, for itself and the programs it
// starts. Returns false when the system refuses (an invalid name, no memory).
bool set_environment_variable(const std::string& name, const std::string& value);

// The user's home folder (HOME, else the account's entry; USERPROFILE on Windows); empty when
// the system cannot tell.
std::filesystem::path home_folder();

}  // namespace ov::platform
