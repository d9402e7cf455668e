#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace ov::desktop {

// The connector's window: its own UI in an embedded web view, no address bar.
struct WindowSettings {
  std::string title;   // APP_NAME; never the page's title, which could carry anything
  std::string url;     // the bridge's root with "?k=" and the run's key; never logged
  std::string origin;  // "http://127.0.0.1:PORT": the only site the window shows
  std::filesystem::path icon;  // the logo; a window without it has the system's icon
  std::filesystem::path data_dir;  // the application-data folder: the web view keeps its files there
  int width = 900;
  int height = 700;
  int min_width = 720;
  int min_height = 560;
  std::uint32_t background = 0xF1F5F9;  // RGB, shown until the page paints
};

// show, hide and destroy may be called from any thread: they are carried out on the thread
// that runs the event loop. The rest belongs to that thread.
class Window {
 public:
  virtual ~Window() = default;
  // Makes the window visible, restores it from the minimised state and brings it to the front.
  virtual void show() = 0;
  virtual void hide() = 0;
  // Closes the window for good; run() then returns.
  virtual void destroy() = 0;
  // `close` is asked when the user closes the window (close button, keyboard, system menu):
  // true lets the window close, false keeps it.
  virtual void set_close_handler(std::function<bool()> close) = 0;
  // Runs the event loop until the window is destroyed.
  virtual void run() = 0;
};

// The desktop facilities, one implementation per system (linux/, win32/).

// Prepares the desktop on the calling thread, which becomes the window's thread. False when
// there is no desktop to show a window on (no display).
bool open_desktop();

// Creates the window on `settings` and starts loading its address. Throws WebViewUnavailable,
// before any window is shown, when the embedded web view can't run on this computer.
std::unique_ptr<Window> open_window(const WindowSettings& settings);

// The embedded web view's runtime (Microsoft Edge WebView2 on Windows) is not installed.
class WebViewUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the user gets the WebView2 Runtime.
inline constexpr const char* WEBVIEW_RUNTIME_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/";

// The window in the user's default browser, for a computer without the web view's runtime: it
// opens the address (with the run's key) at once, and again at each show(); hide() does
// nothing (the browser's tab is the user's); destroy() ends run(). Any thread may call it.
std::unique_ptr<Window> open_browser_window(const WindowSettings& settings);

// The stale-instance warning: a modal message with the caption and text given, a warning icon
// and an OK button; nothing where no message can be shown.
void show_warning(const std::string& caption, const std::string& text);

}  // namespace ov::desktop
