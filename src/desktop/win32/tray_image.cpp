// The tray image with GDI+, and the icon made from it.
#include <windows.h>
#include <gdiplus.h>

#include <cstring>
#include <memory>

#include "desktop/win32/icon.h"

namespace ov::desktop {
namespace {

using namespace Gdiplus;

// Splits 0xRRGGBB, each BYTE() keeping the low eight bits: 0x7C3AED gives red 124, green 58 and
// blue 237, fully opaque.
Color colour(std::uint32_t rgb) { return Color(255, BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb)); }

// GDI+ is started once for the life of the process.
bool gdiplus_ready() {
  // The initializer of a static local runs once even if two threads arrive together, as the
  // window's and the tray's may. A failure is remembered too, and is not tried again.
  static const bool ready = [] {
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return GdiplusStartup(&token, &input, nullptr) == Ok;
  }();
  return ready;
}

// The violet tile with a white square outline: a white square, its inside violet again.
void draw_tile(Graphics& canvas) {
  SolidBrush violet(colour(TILE_COLOUR)), white(colour(0xFFFFFF));
  // Both end pixels count: 48 - 16 + 1 = 33. The violet inside starts at 21 and is 33 - 10 = 23
  // wide, leaving 5 white pixels on each side.
  const int outer = TILE_SQUARE_TO - TILE_SQUARE_FROM + 1;
  canvas.FillRectangle(&violet, 0, 0, TRAY_IMAGE_SIZE, TRAY_IMAGE_SIZE);
  canvas.FillRectangle(&white, TILE_SQUARE_FROM, TILE_SQUARE_FROM, outer, outer);
  canvas.FillRectangle(&violet, TILE_SQUARE_FROM + TILE_SQUARE_WIDTH, TILE_SQUARE_FROM + TILE_SQUARE_WIDTH,
                       outer - 2 * TILE_SQUARE_WIDTH, outer - 2 * TILE_SQUARE_WIDTH);
}

RgbaImage pixels_of(Bitmap& bitmap) {
  RgbaImage out;
  out.width = TRAY_IMAGE_SIZE;
  out.height = TRAY_IMAGE_SIZE;
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
  Rect all(0, 0, out.width, out.height);
  BitmapData data{};
  // On failure the image keeps its full size with all bytes zero, so it is transparent and
  // icon_from() does not take it for an empty one.
  if (bitmap.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return out;
  for (int y = 0; y < out.height; ++y) {
    // Stride is the signed distance in bytes between rows, which may differ from width * 4, so
    // each row is found from it.
    const BYTE* row = static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t* p = &out.pixels[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
      p[0] = row[x * 4 + 2];  // GDI+ keeps blue, green, red, alpha
      p[1] = row[x * 4 + 1];
      p[2] = row[x * 4 + 0];
      p[3] = row[x * 4 + 3];
    }
  }
  bitmap.UnlockBits(&data);
  return out;
}

}  // namespace

// Without GDI+ even the tile cannot be drawn. The empty image returned then makes icon_from() fall
// back to the system's icon.
RgbaImage tray_image(const std::filesystem::path& logo) {
  if (!gdiplus_ready()) return {};
  Bitmap canvas_bitmap(TRAY_IMAGE_SIZE, TRAY_IMAGE_SIZE, PixelFormat32bppARGB);
  Graphics canvas(&canvas_bitmap);
  std::unique_ptr<Bitmap> loaded(Bitmap::FromFile(logo.wstring().c_str()));
  // FromFile can return an object for a file it could not read, so the pointer alone proves
  // nothing and the status is asked as well.
  if (loaded && loaded->GetLastStatus() == Ok && loaded->GetWidth() > 0) {
    canvas.Clear(Color(0, 0, 0, 0));
    canvas.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    canvas.SetPixelOffsetMode(PixelOffsetModeHighQuality);
    // Stretches to the full square, so a logo that is not square loses its proportions.
    canvas.DrawImage(loaded.get(), 0, 0, TRAY_IMAGE_SIZE, TRAY_IMAGE_SIZE);
  } else {
    draw_tile(canvas);
  }
  return pixels_of(canvas_bitmap);
}

namespace win32 {
namespace {

// The system's own program icon (IDI_APPLICATION), named in wide characters whatever the build's
// character set.
HICON system_icon() { return LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); }

}  // namespace

HICON icon_from(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return system_icon();
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;  // top row first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return system_icon();
  auto* out = static_cast<std::uint32_t*>(bits);
  for (size_t i = 0; i < size_t(image.width) * size_t(image.height); ++i) {
    const std::uint8_t* p = &image.pixels[i * 4];
    // Packs the bytes as the masks above describe: 7C 3A ED FF becomes 0xFF7C3AED.
    out[i] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
  HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  // The icon gets its own copies of both bitmaps, so they are deleted here whether or not it was
  // made.
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon ? icon : system_icon();
}

}  // namespace win32
}  // namespace ov::desktop
