// `ordovan-connector --demo` as a user starts it: it says it talks to a simulated TallyPrime,
// serves the window's address with a key, runs the main road on the sample statement, and
// keeps everything it writes apart from the real application-data folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/temp_folder.h"
#include "connector_process.h"
#include "ov/build_config.h"
#include "util/json.h"

namespace ov::e2e {
namespace {

// The banner's address line, read until the child prints it or ends; "" when it never does.
std::string address_line(ChildProcess& child, std::string& banner) {
  for (int i = 0; i < 20; ++i) {
    std::optional<std::string> line = child.read_line(std::chrono::seconds(20));
    if (!line) return "";
    banner += *line + "\n";
    if (line->rfind("http://", 0) == 0) return *line;
  }
  return "";
}

// Makes `file` impossible to remove for this process while the object lives: immutable for
// root (who may remove anything else), else its folder read-only.
class Unremovable {
 public:
  explicit Unremovable(std::filesystem::path file) : file_(std::move(file)) {
    if (::geteuid() == 0) {
      int fd = ::open(file_.c_str(), O_RDONLY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
      }
      if (fd >= 0) ::close(fd);
    } else {
      read_only_ = ::chmod(file_.parent_path().c_str(), 0555) == 0;
    }
  }
  ~Unremovable() {
    if (immutable_) {
      int fd = ::open(file_.c_str(), O_RDONLY);
      int flags = 0;
      if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      }
      if (fd >= 0) ::close(fd);
    }
    if (read_only_) ::chmod(file_.parent_path().c_str(), 0755);
  }
  bool held() const { return immutable_ || read_only_; }

 private:
  std::filesystem::path file_;
  bool immutable_ = false;
  bool read_only_ = false;
};

TEST(DemoTest, TheDemoRunsTheMainRoadAgainstSimulatedPeersInItsOwnFolder) {
  app::testing::TempFolder home;
  const int port = free_loopback_port();
  ChildProcess demo(CONNECTOR, {"--serve", "--demo", "--port", std::to_string(port)},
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
  demo.kill_and_reap();

  const std::filesystem::path demo_state = home.path() / ".cache" / "OrdovanTallyConnector-demo" / "OrdovanTallyConnector";
  EXPECT_TRUE(std::filesystem::exists(demo_state / "state.json"));
  EXPECT_TRUE(std::filesystem::exists(demo_state / "diagnostics"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config" / "OrdovanTallyConnector"));
}

TEST(DemoTest, AnEarlierRunsRecordsThatCannotBeRemovedStopTheDemo) {
  app::testing::TempFolder home;
  const std::filesystem::path folder = home.path() / ".cache" / "OrdovanTallyConnector-demo" / "OrdovanTallyConnector";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "state.json") << R"({"companies":{}})";
  Unremovable earlier(folder / "state.json");
  if (!earlier.held()) GTEST_SKIP() << "this file system lets the test make no file unremovable";

  const std::filesystem::path errors = home.path() / "demo-errors.txt";
  ChildProcess demo(CONNECTOR, {"--serve", "--demo", "--port", std::to_string(free_loopback_port())},
                    {{"HOME", home.path().string()}, {"XDG_CACHE_HOME", ""}, {"LOCALAPPDATA", ""}}, errors.string());
  std::string banner;
  EXPECT_EQ(address_line(demo, banner), "") << "the demo served on the earlier run's records";
  EXPECT_EQ(banner.find("DEMO MODE"), std::string::npos) << banner;
  EXPECT_EQ(demo.kill_and_reap(), 0) << "it ends by itself";
  // It says why, naming the file: a file that cannot be removed cannot be saved over either,
  // so only the reason tells that the demo looked at the earlier records before using them.
  const std::string said = app::testing::read_text(errors);
  EXPECT_NE(said.find("records cannot be removed"), std::string::npos) << said;
  EXPECT_NE(said.find((folder / "state.json").string()), std::string::npos) << said;
}

TEST(ServeTest, TheBridgeAloneServesOnThePortItIsGiven) {
  app::testing::TempFolder home;
  const int port = free_loopback_port();
  ChildProcess serve(CONNECTOR, {"--serve", "--port", std::to_string(port)},
                     {{"HOME", home.path().string()}, {"LOCALAPPDATA", ""}, {"OV_API_BASE", "http://127.0.0.1:9"}});
  std::string banner;
  const std::string address = address_line(serve, banner);
  ASSERT_EQ(address.rfind("http://127.0.0.1:" + std::to_string(port) + "/?k=", 0), 0u) << banner;
  httplib::Client bridge("127.0.0.1", port);
  httplib::Result state = bridge.Get("/api/state", {{"X-OV-Local-Key", address.substr(address.find("?k=") + 3)}});
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  serve.kill_and_reap();
}

}  // namespace
}  // namespace ov::e2e
