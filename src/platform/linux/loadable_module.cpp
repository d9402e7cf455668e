#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <string>

namespace ov::platform {

void* module_entry(const std::filesystem::path& file, const char* entry) {
  if (!file.is_absolute()) throw ModuleUnavailable("A module is loaded from an absolute path only: " + file.string());
  // Bound at once, so that a module missing a library fails here rather than at a later call;
  // kept to itself, so that its names never stand in for the program's.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) {
    const char* reason = ::dlerror();
    // The system's reason names the file.
    throw ModuleUnavailable(std::string("A module cannot be loaded: ") + (reason ? reason : file.c_str()));
  }
  ::dlerror();
  void* address = ::dlsym(module, entry);
  if (!address) throw ModuleUnavailable("The module " + file.string() + " has no entry " + entry);
  return address;
}

}  // namespace ov::platform
