/*
 * Reads the installed programs recorded in the registry, from the machine's 64-bit and 32-bit
 * lists and then the current user's. read_list opens one list, walks its subkeys and appends an
 * entry for each one it can open, with text_value fetching the fields. Missing lists and values
 * are not errors: they add nothing or leave a field empty.
 */
#include "platform/uninstall_registry.h"

#include <windows.h>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

constexpr DWORD MAX_SUBKEYS = 4096;
constexpr wchar_t UNINSTALL[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t UNINSTALL_32[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Closes a registry key on every path.
class UniqueKey {
 public:
  UniqueKey() = default;
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;
  ~UniqueKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }
  // Does not close a key already held, so each object is used for one open.
  HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring expand(const std::wstring& text) {
  // The count includes the terminator: text expanding to 10 characters gives 11, and the resize
  // below cuts it back to 10. If expansion fails, the text is returned unexpanded.
  DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0) return text;
  std::wstring out(n, L'\0');
  DWORD got = ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
  if (got == 0 || got > n) return text;
  out.resize(got - 1);
  return out;
}

// A value as text: REG_SZ as it is, REG_EXPAND_SZ expanded, anything else empty.
std::string text_value(HKEY key, const wchar_t* name) {
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return {};
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0) return {};
  // Stored strings may lack a terminator, so there is room for one extra character; a value of 8
  // bytes gets 5.
  std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS)
    return {};
  // bytes now holds the size actually read. Terminators stored with the value count in it and are
  // stripped next.
  buffer.resize(bytes / sizeof(wchar_t));
  while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
  return win32::narrow(type == REG_EXPAND_SZ ? expand(buffer) : buffer);
}

void read_list(HKEY root, const wchar_t* path, std::vector<UninstallEntry>& out) {
  // KEY_WOW64_64KEY: the paths above name the 64-bit and the 32-bit lists themselves, also
  // from a 32-bit build, which would otherwise be redirected to the 32-bit list twice.
  UniqueKey list;
  if (RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WOW64_64KEY, list.out()) != ERROR_SUCCESS) return;
  // The limit bounds the walk even if the list is very long.
  for (DWORD i = 0; i < MAX_SUBKEYS; ++i) {
    wchar_t name[256];
    // Set again on each pass because the call replaces the capacity with the name's length. Key
    // names have at most 255 characters, so 256 leaves room for the terminator.
    DWORD length = 256;
    if (RegEnumKeyExW(list.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    UniqueKey entry;
    // A subkey that cannot be opened is skipped, whereas a failed enumeration ends the list.
    if (RegOpenKeyExW(list.get(), name, 0, KEY_READ | KEY_WOW64_64KEY, entry.out()) != ERROR_SUCCESS) continue;
    out.push_back({text_value(entry.get(), L"DisplayName"), text_value(entry.get(), L"DisplayVersion"),
                   text_value(entry.get(), L"InstallLocation"), text_value(entry.get(), L"DisplayIcon")});
  }
}

}  // namespace

std::vector<UninstallEntry> uninstall_entries() {
  std::vector<UninstallEntry> out;
  // The lists are joined in this order without removing duplicates, so a program recorded in two
  // of them appears twice.
  read_list(HKEY_LOCAL_MACHINE, UNINSTALL, out);
  read_list(HKEY_LOCAL_MACHINE, UNINSTALL_32, out);
  read_list(HKEY_CURRENT_USER, UNINSTALL, out);
  return out;
}

}  // namespace ov::platform
