// Starting at login, against the real per-user Run key (Windows, under Wine the test prefix's)
// or the real autostart folder (elsewhere, under a private XDG_CONFIG_HOME).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/start_at_login.h"
#include "platform/system.h"
#include "tools/portable/environment.h"
#include "tools/portable/temp_folder.h"

namespace ov::platform {
namespace {

TEST(StartAtLogin, SwitchedOnAndOffAndOffAgain) {
  portable::TempFolder config;
  portable::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  const LoginItem item{"ov-start-test", "Ov Start Test", config / "Program Files" / "ov-start-test.exe"};
  set_start_at_login(item, false);  // an earlier run's, under Wine's lasting registry
  EXPECT_FALSE(starts_at_login(item));
  ASSERT_TRUE(set_start_at_login(item, true));
  EXPECT_TRUE(starts_at_login(item));
  ASSERT_TRUE(set_start_at_login(item, true)) << "on twice";
  ASSERT_TRUE(set_start_at_login(item, false));
  EXPECT_FALSE(starts_at_login(item));
  EXPECT_TRUE(set_start_at_login(item, false)) << "off when it is off";
}

// The entry's Exec line reads back as the one program path, whatever its characters.
TEST(StartAtLogin, TheAutostartEntryQuotesTheProgram) {
  if (is_windows()) GTEST_SKIP() << "the Run key holds the path as it is";
  portable::TempFolder config;
  portable::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  const LoginItem item{"ordovan-connector", "Ordovan Rovuv Ozuriveva", "/opt/My \"Apps\" 100%/con$nector\\x"};
  ASSERT_TRUE(set_start_at_login(item, true));
  std::ifstream in(config / "autostart" / "ordovan-connector.desktop");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=Ordovan Rovuv Ozuriveva\n"
            "Exec=\"/opt/My \\\\\"Apps\\\\\" 100%%/con\\\\$nector\\\\\\\\x\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

}  // namespace
}  // namespace ov::platform
