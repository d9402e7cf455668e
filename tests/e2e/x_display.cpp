/*
 * Runs a private Xvfb as a child process and acts as an ordinary Xlib client of it, so that tests
 * can find, inspect, close and photograph windows. A test begins with start(), which leaves an
 * open connection in x_; the other methods use that connection without checking it. Windows are
 * found by title, and the id that comes back is then passed to viewable, size, ask_to_close or
 * capture. An id can outlive its window, so those calls must cope with one that has gone.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace ov::e2e {
namespace {

// Takes the first executable match in PATH order and returns an empty string when there is none.
// Without PATH only /usr/bin is searched.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Errors about windows that went away between listing and asking are expected here.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::start() {
  const std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) return nullptr;
  // The constructor is private, so make_unique cannot call it. From here on an early return also
  // destroys the half-built object.
  std::unique_ptr<VirtualDisplay> display(new VirtualDisplay);
  // -displayfd 1: Xvfb picks a free display number and writes it on its standard output.
  display->server_ = std::make_unique<ChildProcess>(
      xvfb, std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
      std::map<std::string, std::string>{});
  // Xvfb writes the number once it is ready for clients, so this read also keeps XOpenDisplay from
  // connecting too early.
  std::optional<std::string> number = display->server_->read_line(std::chrono::seconds(15));
  if (!number || number->empty()) return nullptr;
  display->name_ = ":" + *number;
  // Xlib's default handler ends the process on an error such as BadWindow. The handler is
  // process-wide, not tied to this display.
  XSetErrorHandler(ignore_x_errors);
  display->x_ = XOpenDisplay(display->name_.c_str());
  if (!display->x_) return nullptr;
  return display;
}

VirtualDisplay::~VirtualDisplay() {
  // Runs before the members are destroyed, so the connection closes while server_ still exists. x_
  // is null when start() gave up early.
  if (x_) XCloseDisplay(x_);
}

std::string VirtualDisplay::title(unsigned long window) const {
  Atom utf8 = XInternAtom(x_, "UTF8_STRING", False);
  Atom net_name = XInternAtom(x_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so up to 4096 bytes are read. A window without the property
  // still gives Success but null data, and then the older WM_NAME is tried below.
  if (XGetWindowProperty(x_, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(x_, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

std::vector<unsigned long> VirtualDisplay::windows_titled(const std::string& wanted) const {
  std::vector<unsigned long> found;
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  XSync(x_, False);
  // Only direct children of the root are listed, which are the top-level windows as long as no
  // window manager wraps them in frames.
  if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i)
    if (title(children[i]) == wanted) found.push_back(children[i]);
  if (children) XFree(children);
  return found;
}

bool VirtualDisplay::viewable(unsigned long window) const {
  XWindowAttributes attributes{};
  // IsViewable also requires every ancestor to be mapped. A window that has gone makes the query
  // fail and counts as not viewable.
  return XGetWindowAttributes(x_, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<unsigned long> VirtualDisplay::wait_for_viewable(const std::string& wanted, std::chrono::milliseconds wait) const {
  std::vector<unsigned long> shown;
  eventually(
      [&] {
        // Each poll starts afresh, so the result is what the last poll saw. With a wait of zero
        // there is still one look.
        shown.clear();
        for (unsigned long w : windows_titled(wanted))
          if (viewable(w)) shown.push_back(w);
        return !shown.empty();
      },
      wait);
  return shown;
}

std::pair<int, int> VirtualDisplay::size(unsigned long window) const {
  // Zeroed first, so a window that has gone measures 0 by 0.
  XWindowAttributes attributes{};
  XGetWindowAttributes(x_, window, &attributes);
  return {attributes.width, attributes.height};
}

void VirtualDisplay::ask_to_close(unsigned long window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // That program decides what to do, so callers must poll for the effect.
  XSendEvent(x_, window, False, NoEventMask, &event);
  XFlush(x_);
}

std::vector<unsigned char> VirtualDisplay::capture(unsigned long window, const std::filesystem::path& png) const {
  auto [width, height] = size(window);
  std::vector<unsigned char> rgb;
  // Fails for a window that is not viewable or reaches beyond the screen; the caller then gets an
  // empty vector and no PNG.
  XImage* image = XGetImage(x_, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return rgb;
  rgb.reserve(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // At 24-bit depth red is in the top byte: 0x336699 is stored as 0x33, 0x66, 0x99.
      unsigned long pixel = XGetPixel(image, x, y);
      rgb.push_back((pixel >> 16) & 0xFF);
      rgb.push_back((pixel >> 8) & 0xFF);
      rgb.push_back(pixel & 0xFF);
    }
  XDestroyImage(image);
  if (!png.empty()) {
    // The pixbuf borrows rgb's memory without copying it, so rgb must stay unchanged until the
    // unref. Rows are packed without padding, hence the stride of width * 3.
    GdkPixbuf* picture = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3,
                                                  nullptr, nullptr);
    gdk_pixbuf_save(picture, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(picture);
  }
  return rgb;
}

}  // namespace ov::e2e
