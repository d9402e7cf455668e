// The tray's menu and image.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "app/temp_folder.h"
#include "desktop/tray.h"
#include "ov/build_config.h"

namespace ov::desktop {
namespace {

namespace fs = std::filesystem;

std::uint32_t rgb_at(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

TEST(TrayTest, TheMenuHasTheTitleLineShowByDefaultAndQuit) {
  int shown = 0, quit = 0;
  std::vector<TrayItem> menu = tray_menu({[&] { ++shown; }, [&] { ++quit; }});
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].label, "Ordovan Rovuv Ozuriveva v4.5");
  EXPECT_FALSE(menu[0].enabled);
  EXPECT_EQ(menu[1].label, "Show");
  EXPECT_TRUE(menu[1].is_default);
  EXPECT_EQ(menu[2].label, "Quit");
  menu[1].action();
  menu[2].action();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(quit, 1);
}

// Without the web view's runtime the window is the browser's: the menu says so and offers the
// runtime's page, and Show stays the default.
TEST(TrayTest, InTheBrowserTheMenuSaysSoAndOffersTheRuntime) {
  int shown = 0, runtime = 0;
  std::vector<TrayItem> menu = tray_menu({[&] { ++shown; }, [] {}, [&] { ++runtime; }});
  std::vector<std::string> labels;
  for (const auto& item : menu) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Ordovan Rovuv Ozuriveva v4.5", "Opened in your web browser (no WebView2 Runtime)",
                                              "Get the WebView2 Runtime", "Show", "Quit"}));
  EXPECT_FALSE(menu[1].enabled);
  ASSERT_TRUE(menu[2].enabled);
  menu[2].action();
  EXPECT_EQ(runtime, 1);
  EXPECT_TRUE(menu[3].is_default);
  menu[3].action();
  EXPECT_EQ(shown, 1);
}

TEST(TrayTest, WithoutTheLogoTheImageIsTheVioletTileWithTheWhiteSquare) {
  app::testing::TempFolder folder;
  app::testing::write_text(folder / "logo.png", "not a picture");
  for (const fs::path& logo : {folder / "missing.png", folder / "logo.png"}) {
    const RgbaImage image = tray_image(logo);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    const std::uint32_t violet = 0x7C3AED, white = 0xFFFFFF;
    struct Pixel {
      int x, y;
      std::uint32_t rgb;
    };
    const Pixel expected[] = {{0, 0, violet},  {15, 15, violet}, {16, 16, white},  {20, 20, white},
                              {21, 21, violet}, {32, 32, violet}, {32, 16, white},  {16, 40, white},
                              {43, 43, violet}, {44, 44, white},  {48, 48, white},  {49, 49, violet},
                              {48, 32, white},  {63, 63, violet}, {32, 49, violet}, {21, 30, violet}};
    for (const Pixel& p : expected) EXPECT_EQ(rgb_at(image, p.x, p.y), p.rgb) << logo << " at " << p.x << "," << p.y;
  }
}

TEST(TrayTest, TheLogoIsScaledToSixtyFourSquareKeepingItsTransparency) {
  app::testing::TempFolder folder;
  // A 200 x 100 picture: left half opaque red, right half fully transparent.
  GdkPixbuf* big = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 200, 100);
  gdk_pixbuf_fill(big, 0x00000000);
  GdkPixbuf* left = gdk_pixbuf_new_subpixbuf(big, 0, 0, 100, 100);
  gdk_pixbuf_fill(left, 0xFF0000FF);
  g_object_unref(left);
  ASSERT_TRUE(gdk_pixbuf_save(big, (folder / "logo.png").c_str(), "png", nullptr, nullptr));
  g_object_unref(big);

  const RgbaImage image = tray_image(folder / "logo.png");
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 64);
  EXPECT_EQ(rgb_at(image, 5, 32), 0xFF0000u);
  EXPECT_EQ(image.pixels[(32 * 64 + 5) * 4 + 3], 255);
  EXPECT_EQ(image.pixels[(32 * 64 + 60) * 4 + 3], 0);
  // The shipped logo loads (no tile).
  const RgbaImage shipped = tray_image(fs::path(build::SOURCE_DIR) / "ui" / "public" / "logo.png");
  EXPECT_EQ(shipped.width, 64);
}

}  // namespace
}  // namespace ov::desktop
