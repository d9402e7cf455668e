// `ordovan-connector --demo` as a user starts it: it says it talks to a simulated TallyPrime,
// serves the window's address with a key, runs the main road on the sample statement, and
// keeps everything it writes apart from the real application-data folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "app/temp_folder.h"
#include "ov/build_config.h"
#include "tools/portable/child_process.h"
#include "tools/portable/socket.h"
#include "util/json.h"

namespace ov::e2e {
namespace {

using portable::ChildProcess;

TEST(DemoTest, TheDemoRunsTheMainRoadAgainstSimulatedPeersInItsOwnFolder) {
  app::testing::TempFolder home;
  const int port = portable::free_loopback_port();
  ChildProcess demo(CONNECTOR, {"--demo", "--port", std::to_string(port)},
                    {{"HOME", home.path().string()}, {"XDG_CACHE_HOME", ""}, {"LOCALAPPDATA", ""}});
  std::string banner, address;
  for (int i = 0; i < 20 && address.empty(); ++i) {
    std::optional<std::string> line = demo.read_line(std::chrono::seconds(20));
    ASSERT_TRUE(line) << "the demo did not start: " << banner;
    banner += *line + "\n";
    if (line->rfind("http://", 0) == 0) address = *line;
  }
  EXPECT_NE(banner.find("simulated TallyPrime"), std::string::npos) << banner;
  ASSERT_EQ(address.rfind("http://127.0.0.1:" + std::to_string(port) + "/?k=", 0), 0u) << address;
  const std::string key = address.substr(address.find("?k=") + 3);

  httplib::Client bridge("127.0.0.1", port);
  bridge.set_read_timeout(std::chrono::seconds(60));
  const httplib::Headers headers{{"X-OV-Local-Key", key}};
  httplib::Result sample = bridge.Get("/api/demo/statement", headers);
  ASSERT_TRUE(sample);
  ASSERT_EQ(sample->status, 200);
  const std::string body = Json{{"smartData", Json::parse(sample->body)}, {"bankLedger", "HDFC Bank"}}.dump();

  httplib::Result grid = bridge.Post("/api/prepare", headers, body, "application/json");
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->status, 200) << grid->body.substr(0, 300);  // no sign-in needed in the demo
  EXPECT_EQ(Json::parse(grid->body)["company"], "Sharma & Sons Traders");
  httplib::Result imported = bridge.Post("/api/import", headers, body, "application/json");
  ASSERT_TRUE(imported);
  const Json reply = Json::parse(imported->body);
  EXPECT_EQ(reply["reconciled"], true) << reply["issues"].dump();
  EXPECT_GT(reply["created"].get<int>(), 300);
  demo.kill();

  const std::filesystem::path demo_state = home.path() / ".cache" / "OrdovanTallyConnector-demo" / "OrdovanTallyConnector";
  EXPECT_TRUE(std::filesystem::exists(demo_state / "state.json"));
  EXPECT_TRUE(std::filesystem::exists(demo_state / "diagnostics"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config" / "OrdovanTallyConnector"));
}

}  // namespace
}  // namespace ov::e2e
