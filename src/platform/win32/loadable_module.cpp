#include "platform/loadable_module.h"

#include <windows.h>

#include <string>

#include "platform/win32/win_support.h"

namespace ov::platform {

void* module_entry(const std::filesystem::path& file, const char* entry) {
  if (!file.is_absolute()) throw ModuleUnavailable("A module is loaded from an absolute path only: " + win32::narrow(file.wstring()));
  // The libraries the module itself needs are looked for in its own folder first, then the
  // system's; never in the current folder.
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module) {
    throw ModuleUnavailable("The module " + win32::narrow(file.wstring()) + " cannot be loaded (error " +
                            std::to_string(GetLastError()) + ")");
  }
  void* address = reinterpret_cast<void*>(GetProcAddress(module, entry));
  if (!address) throw ModuleUnavailable("The module " + win32::narrow(file.wstring()) + " has no entry " + entry);
  return address;
}

}  // namespace ov::platform
