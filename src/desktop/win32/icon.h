#pragma once

#include <windows.h>

#include "desktop/tray.h"

namespace ov::desktop::win32 {

// A 32-bit icon of `image` (the tray image), for the notification area and the window.
HICON icon_from(const RgbaImage& image);

}  // namespace ov::desktop::win32
