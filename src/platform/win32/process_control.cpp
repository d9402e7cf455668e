/*
 * Inspects and acts on other processes and their windows: reads image paths and elevation, raises
 * or closes windows, ends processes and opens files through the shell. Process functions open a
 * handle with only the rights they need and hold it in a UniqueHandle, so early returns close it.
 * Window functions take the handle as an integer and turn it back with as_window.
 */
#include "platform/process_control.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

using win32::UniqueHandle;

constexpr DWORD IMAGE_PATH_CHARS = 1024;

HWND as_window(std::uintptr_t hwnd) { return reinterpret_cast<HWND>(hwnd); }

std::string image_path_of(HANDLE process) {
  std::wstring buffer(IMAGE_PATH_CHARS, L'\0');
  // size goes in as the buffer's capacity and comes back as the path's length without the
  // terminator. A path that does not fit makes the call fail and gives an empty string.
  DWORD size = IMAGE_PATH_CHARS;
  if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return {};
  buffer.resize(size);
  return win32::narrow(buffer);
}

bool in_own_session(std::uint32_t pid) {
  // If either lookup fails the answer is false, so an unknown session counts as foreign.
  DWORD theirs = 0, ours = 0;
  return ProcessIdToSessionId(static_cast<DWORD>(pid), &theirs) && ProcessIdToSessionId(GetCurrentProcessId(), &ours) &&
         theirs == ours;
}

}  // namespace

std::string process_path(std::uint32_t pid) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  return process.valid() ? image_path_of(process.get()) : std::string();
}

bool bring_to_front(std::uintptr_t hwnd) {
  HWND w = as_window(hwnd);
  // A minimized window has to be restored, since SW_SHOW would leave it minimized.
  ShowWindow(w, IsIconic(w) ? SW_RESTORE : SW_SHOW);
  return SetForegroundWindow(w) != FALSE;
}

// The message is only queued: true does not mean that the window has closed, and the program may
// still refuse.
bool post_close(std::uintptr_t hwnd) { return PostMessageW(as_window(hwnd), WM_CLOSE, 0, 0) != FALSE; }

bool terminate_checked(std::uint32_t pid, const std::function<bool(const std::string&)>& accept) {
  UniqueHandle process(
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.valid()) return false;
  // While the handle is open the id can't be given to another process, so the session read
  // by id and the path read from the handle both describe the process about to be ended.
  std::string path = image_path_of(process.get());
  // An unreadable path or a foreign session refuses before accept is asked, so accept never sees
  // an empty path.
  if (path.empty() || !in_own_session(pid) || !accept(path)) return false;
  return TerminateProcess(process.get(), 1) != FALSE;
}

long shell_open(const std::string& file, const std::string& folder) {
  std::wstring wfile = win32::wide(file), wfolder = win32::wide(folder);
  HINSTANCE result = ShellExecuteW(nullptr, L"open", wfile.c_str(), nullptr, wfolder.empty() ? nullptr : wfolder.c_str(),
                                   SW_SHOWNORMAL);
  // ShellExecuteW returns a number dressed as a handle; values above 32 mean success.
  return static_cast<long>(reinterpret_cast<INT_PTR>(result));
}

std::optional<bool> process_elevated(std::uint32_t pid) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.valid()) return std::nullopt;
  UniqueHandle token;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, token.out())) {
    // A process that can be opened but denies access to its token is reported as elevated; other
    // errors leave the answer unknown.
    if (GetLastError() == ERROR_ACCESS_DENIED) return true;
    return std::nullopt;
  }
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size)) return std::nullopt;
  return elevation.TokenIsElevated != 0;
}

bool self_elevated() { return IsUserAnAdmin() != FALSE; }

}  // namespace ov::platform
