#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ov::desktop {

// Side of the square tray image, in pixels.
inline constexpr int TRAY_IMAGE_SIZE = 64;
// The tile drawn when the logo cannot be loaded: violet, with a white square outline.
inline constexpr std::uint32_t TILE_COLOUR = 0x7C3AED;
inline constexpr int TILE_SQUARE_FROM = 16;  // first pixel of the outline, both axes
inline constexpr int TILE_SQUARE_TO = 48;    // last pixel of the outline, both axes
inline constexpr int TILE_SQUARE_WIDTH = 5;

// What the tray's menu calls. Each may run on the tray's thread.
struct TrayActions {
  std::function<void()> show;  // show the window; a failure is ignored
  std::function<void()> quit;  // end the program
  // Only while the window is in the browser (no web view runtime): opens the runtime's page.
  std::function<void()> get_runtime{};
};

// What the tray says while the window is in the browser: its menu line, the item that opens
// the runtime's download page, and the notification shown once at start.
inline constexpr const char* IN_BROWSER_LINE = "Opened in your web browser (no WebView2 Runtime)";
inline constexpr const char* GET_RUNTIME_ITEM = "Get the WebView2 Runtime";
inline constexpr const char* IN_BROWSER_NOTICE =
    "The Microsoft Edge WebView2 Runtime isn't installed, so the connector opened in your web browser. Install the "
    "runtime to have its own window: choose Get the WebView2 Runtime in this icon's menu.";

// One line of the tray's menu.
struct TrayItem {
  std::string label;
  bool enabled = true;
  bool is_default = false;  // what activating the icon itself runs
  std::function<void()> action;
};

// The menu, in order: the title line (name and version, disabled), "Show" (the default) and
// "Quit"; with `get_runtime`, the browser's line (disabled) and its item after the title.
std::vector<TrayItem> tray_menu(const TrayActions& actions);

// An image as rows of RGBA bytes, top row first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// The tray image: `logo` (a PNG) as 32-bit RGBA scaled to TRAY_IMAGE_SIZE square with a
// high-quality filter; the tile when it cannot be loaded for any reason.
RgbaImage tray_image(const std::filesystem::path& logo);

// The running tray icon. stop() may be called from any thread; destroy it on the window's
// thread.
class Tray {
 public:
  virtual ~Tray() = default;
  // Takes the icon away.
  virtual void stop() = 0;
};

struct TraySettings {
  std::string id;       // "ov_tally_connector"
  std::string tooltip;  // APP_NAME
  std::filesystem::path logo;
  std::vector<TrayItem> menu;
  std::string notice{};  // shown once as the icon's notification where the system has one
};

// Puts the icon with its menu in the notification area. Call on the window's thread.
std::unique_ptr<Tray> start_tray(TraySettings settings);

}  // namespace ov::desktop
