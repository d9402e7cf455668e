// Whether the connector starts when the user logs in, switched from the window through the
// real bridge onto this system's real setting (a private autostart folder off Windows).
#include "app/config.h"
#include "bridge_fixture.h"
#include "platform/program.h"
#include "platform/start_at_login.h"
#include "tools/portable/environment.h"

namespace ov::bridge::testing {
namespace {

class LoginStartTest : public BridgeTest {
 protected:
  void TearDown() override {
    platform::set_start_at_login(item_, false);
    BridgeTest::TearDown();
  }
  portable::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().string()};
  const platform::LoginItem item_{"ordovan-connector", "Ordovan Rovuv Ozuriveva", platform::program_path()};
};

TEST_F(LoginStartTest, TheWindowSwitchesItAndTheStateSaysSo) {
  platform::set_start_at_login(item_, false);
  auto state = json_of(get("/api/start-at-login"));
  EXPECT_EQ(state["enabled"], false);
  EXPECT_FALSE(state["label"].get<std::string>().empty());

  EXPECT_EQ(json_of(post("/api/start-at-login", R"({"enabled":true})"))["enabled"], true);
  EXPECT_TRUE(platform::starts_at_login(item_));
  EXPECT_EQ(json_of(get("/api/start-at-login"))["enabled"], true);

  EXPECT_EQ(json_of(post("/api/start-at-login", R"({"enabled":false})"))["enabled"], false);
  EXPECT_FALSE(platform::starts_at_login(item_));
  EXPECT_EQ(post("/api/start-at-login", R"({"enabled":"yes"})")->status, 422);
}

TEST_F(LoginStartTest, TheAdmittedSiteMayReadItButNeverSwitchIt) {
  platform::set_start_at_login(item_, false);
  const httplib::Headers site{{"Origin", app::SITE_URL()}};
  auto refused = post("/api/start-at-login", R"({"enabled":true})", site);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_FALSE(platform::starts_at_login(item_));
}

}  // namespace
}  // namespace ov::bridge::testing
