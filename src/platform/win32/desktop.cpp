#include "platform/desktop.h"
#include "platform/system_open.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/win_support.h"

namespace ov::platform {
using win32::command_line;
using win32::wide;

bool hold_named_mutex(const std::string& name) {
  // Deliberately never closed: the handle lives as long as the process.
  return CreateMutexW(nullptr, FALSE, wide(name).c_str()) != nullptr;
}

void show_message_box(const std::string& caption, const std::string& text) {
  MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), MB_OK | MB_ICONWARNING);
}

bool system_open(const std::string& target) {
  auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return r > 32;
}

bool start_program(const std::string& path, const std::vector<std::string>& args) {
  std::wstring cmd = command_line(wide(path), args);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool is_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) && elevation.TokenIsElevated;
  CloseHandle(token);
  return elevated;
}

}  // namespace ov::platform
