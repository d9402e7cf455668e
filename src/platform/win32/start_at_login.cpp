#include "platform/start_at_login.h"

#include <windows.h>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

constexpr wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

bool starts_at_login(const LoginItem& item) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  const LSTATUS found = RegQueryValueExW(key, win32::wide(item.name).c_str(), nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return found == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

bool set_start_at_login(const LoginItem& item, bool on) {
  const std::wstring name = win32::wide(item.name);
  if (!on) {
    const LSTATUS removed = RegDeleteKeyValueW(HKEY_CURRENT_USER, RUN_KEY, name.c_str());
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
  }
  // Quoted: the program's folder (the user's programs folder) may hold spaces.
  const std::wstring command = L"\"" + item.program.wstring() + L"\"";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS set = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

}  // namespace ov::platform
