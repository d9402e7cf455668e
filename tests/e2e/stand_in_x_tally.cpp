// A stand-in for TallyPrime's window under Wine, on an X display: one window titled
// "TallyPrime" whose _NET_WM_PID is this process and which takes WM_DELETE_WINDOW, as Wine's
// windows do. It prints "ready" once the window is mapped and ends when asked to close; with
// --ask it only prints "asked" then, as TallyPrime does while it asks whether to quit.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  const bool ask = argc > 1 && std::strcmp(argv[1], "--ask") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0xFFFFFF);
  XStoreName(display, window, "TallyPrime");
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) std::cout << "ready" << std::endl;
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == delete_window) {
      if (!ask) break;
      std::cout << "asked" << std::endl;
    }
  }
  XCloseDisplay(display);
  return 0;
}
