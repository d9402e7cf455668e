// The tray image with GdkPixbuf.
#include "desktop/linux/tray_image.h"

#include "desktop/linux/gtk_desktop.h"

#include <cstring>

namespace ov::desktop {
namespace gtk {
namespace {

guint32 rgba(std::uint32_t rgb) { return (guint32(rgb) << 8) | 0xFF; }

void fill_square(GdkPixbuf* image, int from, int to, std::uint32_t rgb) {
  GdkPixbuf* square = gdk_pixbuf_new_subpixbuf(image, from, from, to - from + 1, to - from + 1);
  gdk_pixbuf_fill(square, rgba(rgb));
  g_object_unref(square);
}

// The violet tile with a white square outline: a white square, its inside violet again.
GdkPixbuf* tile() {
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, TRAY_IMAGE_SIZE, TRAY_IMAGE_SIZE);
  gdk_pixbuf_fill(image, rgba(TILE_COLOUR));
  fill_square(image, TILE_SQUARE_FROM, TILE_SQUARE_TO, 0xFFFFFF);
  fill_square(image, TILE_SQUARE_FROM + TILE_SQUARE_WIDTH, TILE_SQUARE_TO - TILE_SQUARE_WIDTH, TILE_COLOUR);
  return image;
}

}  // namespace

GdkPixbuf* tray_pixbuf(const std::filesystem::path& logo) {
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(logo.c_str(), nullptr);
  if (!loaded) return tile();
  GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  if (!with_alpha) return tile();
  // GdkPixbuf's best filter: it integrates over each pixel's area when shrinking (its "hyper"
  // filter is an older, lesser one in spite of the name).
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(with_alpha, TRAY_IMAGE_SIZE, TRAY_IMAGE_SIZE, GDK_INTERP_BILINEAR);
  g_object_unref(with_alpha);
  return scaled ? scaled : tile();
}

RgbaImage tray_image(const std::filesystem::path& logo) {
  GdkPixbuf* image = gtk::tray_pixbuf(logo);
  GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
  g_object_unref(image);
  RgbaImage out;
  out.width = gdk_pixbuf_get_width(with_alpha);
  out.height = gdk_pixbuf_get_height(with_alpha);
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
  const int stride = gdk_pixbuf_get_rowstride(with_alpha);
  const guchar* rows = gdk_pixbuf_read_pixels(with_alpha);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[size_t(y) * size_t(out.width) * 4], rows + ptrdiff_t(y) * stride, size_t(out.width) * 4);
  g_object_unref(with_alpha);
  return out;
}

}  // namespace gtk
}  // namespace ov::desktop
