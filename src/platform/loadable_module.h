#pragma once

#include <filesystem>
#include <stdexcept>

namespace ov::platform {

// A library of code that the program loads while it runs (a shared object on Linux, a DLL on
// Windows), so that what only one road needs is not mapped into every process.

// The module could not be loaded, or has no entry of the name asked; the text gives the file
// and the system's reason.
class ModuleUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads the module in `file` and returns the address of its exported symbol `entry`. `file`
// must be an absolute path: the module is never searched for, so no search path or current
// folder can put another in its place. The module stays loaded for the rest of the process;
// loading it again returns the same module. Throws ModuleUnavailable.
void* module_entry(const std::filesystem::path& file, const char* entry);

}  // namespace ov::platform
