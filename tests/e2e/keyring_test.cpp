// The sign-in kept across a restart in the desktop's Secret Service, in a private desktop
// session: an X server (Xvfb), a D-Bus session bus of its own that starts no service on demand,
// and GNOME Keyring unlocked from a file, as a login unlocks it. A restart is a new Store on the
// same state folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/dpapi.h"
#include "app/store.h"
#include "app/temp_folder.h"
#include "platform/secret_service.h"
#include "tools/portable/environment.h"
#include "x_display.h"

namespace ov::e2e {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The private session; this process talks to its bus for the life of the object.
class PrivateSession {
 public:
  // Starts it, with the keyring or without; nothing (and `why_not` says) when a part can't start.
  static std::unique_ptr<PrivateSession> start(bool with_keyring, std::string& why_not) {
    auto session = std::unique_ptr<PrivateSession>(new PrivateSession);
    if (!session->start_parts(with_keyring, why_not)) return nullptr;
    return session;
  }

 private:
  PrivateSession() = default;

  bool start_parts(bool with_keyring, std::string& why_not) {
    display_ = VirtualDisplay::start();
    if (!display_) return (why_not = "no X server could be started (Xvfb)"), false;
    const fs::path none = dir_ / "no-services";
    fs::create_directories(none);
    const fs::path runtime = dir_ / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::ofstream(dir_ / "bus.conf")
        << "<busconfig><type>session</type><listen>unix:dir=" << dir_.path().string() << "</listen>"
        << "<servicedir>" << none.string() << "</servicedir>"
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        << "<allow own=\"*\"/></policy></busconfig>\n";
    bus_ = std::make_unique<ChildProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--config-file=" + (dir_ / "bus.conf").string(), "--nofork", "--print-address=1"},
        std::map<std::string, std::string>{}, (dir_ / "bus.log").string());
    std::optional<std::string> address = bus_->read_line(std::chrono::seconds(15));
    if (!address || address->empty()) return (why_not = "no D-Bus session bus could be started (dbus-daemon)"), false;
    bus_address_.emplace("DBUS_SESSION_BUS_ADDRESS", *address);
    if (!with_keyring) return true;

    std::ofstream(dir_ / "password") << "login password";
    keyring_ = std::make_unique<ChildProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"",
                                 (dir_ / "password").string()},
        std::map<std::string, std::string>{{"DISPLAY", display_->name()},
                                           {"XDG_RUNTIME_DIR", runtime.string()},
                                           {"XDG_DATA_HOME", (dir_ / "data").string()},
                                           {"HOME", dir_.path().string()}},
        (dir_ / "keyring.log").string());
    if (!eventually([] { return platform::secret_service_running(); }, std::chrono::seconds(20)))
      return (why_not = "no keyring daemon could be started (gnome-keyring-daemon): " + file_text(dir_ / "keyring.log")),
             false;
    return true;
  }

  app::testing::TempFolder dir_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<ChildProcess> bus_;
  std::optional<portable::ScopedEnv> bus_address_;
  std::unique_ptr<ChildProcess> keyring_;
};

const Json USER = {{"name", "Asha Rao"}, {"email", "demo@ordovan.example.com"}};

TEST(Keyring, TheSignInSurvivesARestartAndASignOutTakesItFromTheKeyring) {
  std::string why_not;
  auto session = PrivateSession::start(true, why_not);
  if (!session) GTEST_SKIP() << why_not;
  app::testing::TempFolder data, other;
  const fs::path state = data / "state.json";
  {
    app::Store store(state);
    ASSERT_TRUE(store.set_session("tok-123", USER));
    ASSERT_TRUE(store.compact());
  }
  const std::string text = file_text(state);
  EXPECT_EQ(Json::parse(text)["token"], "secret-service") << text;
  EXPECT_EQ(text.find("tok-123"), std::string::npos) << "the token itself is in the keyring only";

  {
    app::Store restarted(state);
    EXPECT_EQ(restarted.token(), "tok-123");
    EXPECT_EQ(app::Store(other / "state.json").token(), "") << "another state folder's sign-in is its own";
    ASSERT_TRUE(restarted.clear_session());
  }
  EXPECT_EQ(platform::kept_secret({"com.ordovan.Connector.Session", data.path().string()}), std::nullopt);
  EXPECT_EQ(app::Store(state).token(), "");
}

TEST(Keyring, WithoutOneRunningTheSignInLastsOneRun) {
  std::string why_not;
  auto session = PrivateSession::start(false, why_not);
  if (!session) GTEST_SKIP() << why_not;
  EXPECT_FALSE(platform::secret_service_running()) << "none is started on demand";
  app::testing::TempFolder data;
  const fs::path state = data / "state.json";
  {
    app::Store store(state);
    ASSERT_TRUE(store.set_session("tok-123", USER));
    EXPECT_EQ(store.token(), "tok-123");
    ASSERT_TRUE(store.compact());
  }
  EXPECT_EQ(Json::parse(file_text(state))["token"], "") << file_text(state);
  EXPECT_EQ(app::Store(state).token(), "");
}

}  // namespace
}  // namespace ov::e2e
