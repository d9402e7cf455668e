/*
 * Lists the visible top-level windows that belong to a given set of processes. visible_windows_of
 * passes an Enumeration through EnumWindows to collect_window, which filters by process and
 * visibility and appends one WindowInfo per match. An exception inside the callback is stored,
 * ends the enumeration and is thrown again once EnumWindows has returned.
 */
#include "platform/gui_windows.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "platform/win32/win_support.h"

namespace ov::platform {
namespace {

// What one enumeration writes into; each call has its own, so calls may run in parallel.
struct Enumeration {
  const std::vector<std::uint32_t>* pids;
  std::vector<WindowInfo>* out;
  std::exception_ptr failure;  // an exception may not cross the system's callback frames
};

std::string title_of(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  // The reported length can exceed the real one, so the buffer is cut to what was copied: length 8
  // with 5 copied gives 5 characters.
  int got = GetWindowTextW(hwnd, buffer.data(), length + 1);
  buffer.resize(static_cast<size_t>(std::max(got, 0)));
  return win32::narrow(buffer);
}

BOOL CALLBACK collect_window(HWND hwnd, LPARAM param) {
  auto* e = reinterpret_cast<Enumeration*>(param);
  try {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Returning TRUE skips this window and goes on with the next.
    if (std::find(e->pids->begin(), e->pids->end(), static_cast<std::uint32_t>(pid)) == e->pids->end()) return TRUE;
    if (!IsWindowVisible(hwnd)) return TRUE;
    WindowInfo w;
    w.hwnd = reinterpret_cast<std::uintptr_t>(hwnd);
    w.pid = static_cast<std::uint32_t>(pid);
    w.title = title_of(hwnd);
    w.hung = IsHungAppWindow(hwnd) != FALSE;
    w.owned = GetWindow(hwnd, GW_OWNER) != nullptr;
    e->out->push_back(std::move(w));
    return TRUE;
  } catch (...) {
    e->failure = std::current_exception();
    return FALSE;
  }
}

}  // namespace

std::vector<WindowInfo> visible_windows_of(const std::vector<std::uint32_t>& pids) {
  std::vector<WindowInfo> out;
  // With no processes asked for, nothing could match, so the enumeration is skipped.
  if (pids.empty()) return out;
  Enumeration e{&pids, &out, nullptr};
  EnumWindows(collect_window, reinterpret_cast<LPARAM>(&e));
  if (e.failure) std::rethrow_exception(e.failure);
  return out;
}

}  // namespace ov::platform
