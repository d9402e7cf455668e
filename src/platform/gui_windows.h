#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov::platform {

// One visible top-level window.
struct WindowInfo {
  std::uintptr_t hwnd = 0;  // the window handle, as a number
  std::uint32_t pid = 0;    // the process that owns the window
  std::string title;        // UTF-8, may be empty
  bool hung = false;        // Windows reports the window as not responding
  bool owned = false;       // has an owner window: message boxes and dialogs do, main windows don't
};

// The visible top-level windows that belong to any of `pids`, in enumeration order (Z order,
// topmost first). Empty for an empty list. Off Windows the X windows that Wine shows for them
// (their _NET_WM_PID), `hung` always false; empty without a display.
std::vector<WindowInfo> visible_windows_of(const std::vector<std::uint32_t>& pids);

}  // namespace ov::platform
