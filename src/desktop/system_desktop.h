#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/tray.h"
#include "desktop/window.h"

namespace ov::desktop {

// Where the system's window, tray and warning live in a module of their own (Linux: GTK,
// WebKitGTK, AppIndicator), the program loads it from its own folder when the desktop is
// first opened (system_desktop.cpp), so that the bridge served alone and the command line
// never map those libraries. The module hands over this table.
struct SystemDesktop {
  std::string_view version;  // app::VERSION of the build that made the module
  bool (*open_desktop)();
  std::unique_ptr<Window> (*open_window)(const WindowSettings& settings);
  void (*show_warning)(const std::string& caption, const std::string& text);
  std::unique_ptr<Tray> (*start_tray)(TraySettings settings);
  RgbaImage (*tray_image)(const std::filesystem::path& logo);
};

// The module's file, beside the program (the build's OUTPUT_NAME of ov_desktop_module).
inline constexpr const char* DESKTOP_MODULE = "ordovan-connector-desktop.so";

// The module's exported function, of type SystemDesktopEntry, that returns its table.
inline constexpr const char* SYSTEM_DESKTOP_ENTRY = "ov_system_desktop";
using SystemDesktopEntry = const SystemDesktop* (*)();

}  // namespace ov::desktop
