#include <gtest/gtest.h>

#include <stdlib.h>

#include "app/config.h"
#include "app/store.h"
#include "platform/environment.h"
#include "tools/portable/environment.h"
#include "tools/portable/temp_folder.h"
#include "util/path_text.h"

namespace ov::platform {
namespace {

const std::string IVAN = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd";  // Иван

TEST(Win32Environment, VariablesSetFromUtf8AreReadBackWhole) {
  portable::ScopedEnv keep("OV_TEST_NAME", std::nullopt);
  ASSERT_TRUE(set_environment_variable("OV_TEST_NAME", IVAN + " \xe2\x82\xb9"));
  EXPECT_EQ(environment_variable("OV_TEST_NAME"), IVAN + " \xe2\x82\xb9");
  EXPECT_STREQ(_wgetenv(L"OV_TEST_NAME"), L"\x0418\x0432\x0430\x043d \x20b9") << "the wide environment holds it too";
  EXPECT_FALSE(environment_variable("OV_TEST_NOT_SET_ANYWHERE"));
}

TEST(Win32Environment, Utf8TextAndPathsConvertBothWays) {
  const std::filesystem::path p = util::path_from_utf8("C:\\Users\\" + IVAN + "\\AppData");
  EXPECT_EQ(p.wstring(), L"C:\\Users\\\x0418\x0432\x0430\x043d\\AppData");
  EXPECT_EQ(util::path_to_utf8(p), "C:\\Users\\" + IVAN + "\\AppData");
  EXPECT_EQ(util::path_to_utf8(util::path_from_utf8("")), "");
}

// A user named Иван: the application-data folder and every save in it work.
TEST(Win32Environment, ANonAsciiLocalAppDataHoldsTheStateFile) {
  portable::TempFolder base("ov-env-");
  const std::filesystem::path local = base.path() / util::path_from_utf8(IVAN) / "AppData" / "Local";
  std::filesystem::create_directories(local);
  portable::ScopedEnv app_data("LOCALAPPDATA", util::path_to_utf8(local));
  const app::Environment env = app::read_environment();
  EXPECT_EQ(env.data_dir, local / "OrdovanTallyConnector");
  {
    app::Store store(env.state_file());
    ASSERT_TRUE(std::filesystem::is_directory(local / "OrdovanTallyConnector"));
    EXPECT_TRUE(store.set_company("Sharma & Sons Traders"));
    EXPECT_EQ(store.save_error(), "");
  }
  app::Store again(env.state_file());
  EXPECT_EQ(again.company(), "Sharma & Sons Traders");
  EXPECT_TRUE(std::filesystem::exists(local / "OrdovanTallyConnector" / "state.json"));
}

}  // namespace
}  // namespace ov::platform
