#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include "desktop/tray.h"

namespace ov::desktop::gtk {

// The tray image as a new pixbuf (the caller unrefs it): the logo, or the tile.
GdkPixbuf* tray_pixbuf(const std::filesystem::path& logo);

}  // namespace ov::desktop::gtk
