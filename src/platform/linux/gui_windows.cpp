#include "platform/gui_windows.h"
#include "platform/process_control.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>

namespace ov::platform {
namespace {

// Off Windows the windows watched are those Wine shows on the X display: each is an X window
// whose _NET_WM_PID is the Wine process. A connection of its own per call, so no other
// thread's (the window's GTK) is touched.
class XConnection {
 public:
  XConnection() : display_(XOpenDisplay(nullptr)) {
    if (display_) previous_ = XSetErrorHandler(&XConnection::ignore);
  }
  ~XConnection() {
    if (!display_) return;
    XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* get() const { return display_; }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

 private:
  // A window gone between listing and reading is no failure of the program.
  static int ignore(Display*, XErrorEvent*) { return 0; }

  Display* display_;
  XErrorHandler previous_ = nullptr;
};

std::optional<unsigned long> cardinal(const XConnection& x, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(x.get(), window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 1)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

std::string title_of(const XConnection& x, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(x.get(), window, x.atom("_NET_WM_NAME"), 0, 4096, False, x.atom("UTF8_STRING"), &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(x.get(), window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The top-level windows, topmost first: the window manager's client list where one runs, else
// the root's children (XQueryTree lists them bottom first).
std::vector<Window> top_level_windows(const XConnection& x) {
  const Window root = DefaultRootWindow(x.get());
  std::vector<Window> out;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x.get(), root, x.atom("_NET_CLIENT_LIST_STACKING"), 0, 65536, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count > 0) {
    const auto* windows = reinterpret_cast<Window*>(data);
    out.assign(windows, windows + count);
  } else {
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(x.get(), root, &root_back, &parent, &children, &n) && children) {
      out.assign(children, children + n);
      XFree(children);
    }
  }
  if (data) XFree(data);
  std::reverse(out.begin(), out.end());
  return out;
}

bool viewable(const XConnection& x, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x.get(), window, &attributes) && attributes.map_state == IsViewable;
}

bool takes_delete_request(const XConnection& x, Window window) {
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(x.get(), window, &protocols, &count) && protocols) {
    found = std::find(protocols, protocols + count, x.atom("WM_DELETE_WINDOW")) != protocols + count;
    XFree(protocols);
  }
  return found;
}

}  // namespace

std::vector<WindowInfo> visible_windows_of(const std::vector<std::uint32_t>& pids) {
  std::vector<WindowInfo> out;
  if (pids.empty()) return out;
  XConnection x;
  if (!x.get()) return out;
  const Atom pid_property = x.atom("_NET_WM_PID");
  for (Window window : top_level_windows(x)) {
    auto pid = cardinal(x, window, pid_property);
    if (!pid || std::find(pids.begin(), pids.end(), static_cast<std::uint32_t>(*pid)) == pids.end()) continue;
    if (!viewable(x, window)) continue;
    Window owner = 0;
    // Whether Wine's window answers is not told on X: `hung` stays false.
    out.push_back({static_cast<std::uintptr_t>(window), static_cast<std::uint32_t>(*pid), title_of(x, window), false,
                   XGetTransientForHint(x.get(), window, &owner) != 0 && owner != 0});
  }
  return out;
}

// What a window manager does for a window's close button: WM_DELETE_WINDOW, which Wine hands
// the program as WM_CLOSE. False when the window does not take it.
bool post_close(std::uintptr_t window) {
  XConnection x;
  if (!x.get() || !takes_delete_request(x, static_cast<Window>(window))) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = x.atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x.atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x.get(), static_cast<Window>(window), False, NoEventMask, &event) != 0;
  XSync(x.get(), False);
  return sent;
}

// Restores and raises the window, and asks the window manager to make it the active one.
bool bring_to_front(std::uintptr_t window) {
  XConnection x;
  if (!x.get()) return false;
  const Window w = static_cast<Window>(window);
  XMapRaised(x.get(), w);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: the user's own wish
  const bool sent = XSendEvent(x.get(), DefaultRootWindow(x.get()), False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
  XSync(x.get(), False);
  return sent;
}

}  // namespace ov::platform
