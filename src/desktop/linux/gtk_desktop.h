#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/tray.h"
#include "desktop/window.h"

namespace ov::desktop::gtk {

// The desktop facilities of window.h and tray.h with GTK, WebKitGTK and AppIndicator, as the
// desktop module (module.cpp) hands them to the program. Each has the contract of its namesake.
bool open_desktop();
std::unique_ptr<Window> open_window(const WindowSettings& settings);
void show_warning(const std::string& caption, const std::string& text);
std::unique_ptr<Tray> start_tray(TraySettings settings);
RgbaImage tray_image(const std::filesystem::path& logo);

}  // namespace ov::desktop::gtk
