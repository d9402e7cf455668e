#include "platform/environment.h"

#include <windows.h>
#include <shlobj.h>
#include <stdlib.h>

namespace ov::platform {

// The C runtime's copy is the one std::getenv reads.
bool set_environment_variable(const std::string& name, const std::string& value) {
  return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

std::filesystem::path home_folder() {
  if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile && *profile) return profile;
  PWSTR path = nullptr;
  std::filesystem::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path))) out = path;
  CoTaskMemFree(path);
  return out;
}

}  // namespace ov::platform
