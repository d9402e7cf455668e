#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connector_process.h"
#include "eventually.h"

// Xlib's own name for its display, declared here so that Xlib's macros stay out of the tests
// that include this header. The name is Xlib's, so the reserved-name check does not apply.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreserved-identifier"
#endif
typedef struct _XDisplay Display;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace ov::e2e {

// A private X server (Xvfb) on a display number it picks itself, so that tests running side
// by side never share one. Gone with the object.
class VirtualDisplay {
 public:
  // Starts Xvfb; nothing when it cannot be started (no Xvfb installed, no display free).
  static std::unique_ptr<VirtualDisplay> start();
  ~VirtualDisplay();

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  Display* x() const { return x_; }

  // The top-level windows titled `title`, mapped or not.
  std::vector<unsigned long> windows_titled(const std::string& title) const;
  // The same, only those on screen; waits up to `wait` for at least one.
  std::vector<unsigned long> wait_for_viewable(const std::string& title, std::chrono::milliseconds wait) const;
  bool viewable(unsigned long window) const;
  // Width and height.
  std::pair<int, int> size(unsigned long window) const;
  std::string title(unsigned long window) const;
  // What a window manager does for the close button: WM_DELETE_WINDOW.
  void ask_to_close(unsigned long window) const;
  // The window's pixels as RGB, top row first; saved as PNG at `png` when given.
  std::vector<unsigned char> capture(unsigned long window, const std::filesystem::path& png = {}) const;

 private:
  VirtualDisplay() = default;
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
  Display* x_ = nullptr;
};


}  // namespace ov::e2e
