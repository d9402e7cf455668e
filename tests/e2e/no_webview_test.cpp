// The desktop program on a computer without the Microsoft Edge WebView2 Runtime (Wine has
// none): no dead start, the window's address with this run's key opens in the browser, and a
// second start (or the tray's Show) opens it again. The browser is the test build's record.
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/temp_folder.h"
#include "tools/portable/child_process.h"
#include "tools/portable/socket.h"
#include "util/json.h"

namespace ov::e2e {
namespace {

using portable::ChildProcess;

// The next address the program opened in the browser; "" when it ends or prints none in time.
std::string next_opened(ChildProcess& child) {
  while (std::optional<std::string> line = child.read_line(std::chrono::seconds(60)))
    if (line->rfind("opened ", 0) == 0) return line->substr(7);
  return "";
}

TEST(NoWebView, TheWindowOpensInTheBrowserWithThisRunsKeyAndAShowOpensItAgain) {
  app::testing::TempFolder data;
  const int port = portable::free_loopback_port();
  ChildProcess connector(DESKTOP_CONNECTOR, {"--record-opened", "--port", std::to_string(port)},
                         {{"LOCALAPPDATA", data.path().string()}});
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  const std::string address = next_opened(connector);
  ASSERT_EQ(address.rfind(origin + "/?k=", 0), 0u) << address;
  const std::string key = address.substr(origin.size() + 4);

  httplib::Client bridge("127.0.0.1", port);
  auto state = bridge.Get("/api/state", httplib::Headers{{"X-OV-Local-Key", key}});
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200) << "the key opened is this run's";
  EXPECT_EQ(Json::parse(state->body)["version"], "4.5");

  // What a second start asks: the window comes back, in the browser again.
  auto shown = bridge.Get("/show");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->status, 200);
  EXPECT_EQ(next_opened(connector), address);
  EXPECT_TRUE(connector.kill()) << "still running";
}

}  // namespace
}  // namespace ov::e2e
