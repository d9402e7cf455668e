#include "platform/environment.h"

#include <windows.h>
#include <shlobj.h>
#include <stdlib.h>

#include "platform/win32/win_support.h"

namespace ov::platform {

// The C runtime keeps a narrow and a wide copy of the environment and updates both; only the
// wide one holds every character, so that is the one read and written here.
std::optional<std::string> environment_variable(const std::string& name) {
  const wchar_t* value = ::_wgetenv(win32::wide(name).c_str());
  if (!value) return std::nullopt;
  return win32::narrow(value);
}

std::optional<std::filesystem::path> environment_path(const std::string& name) {
  const wchar_t* value = ::_wgetenv(win32::wide(name).c_str());
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

bool set_environment_variable(const std::string& name, const std::string& value) {
  return ::_wputenv_s(win32::wide(name).c_str(), win32::wide(value).c_str()) == 0;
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
