// The desktop program as a user meets it, in a real window on a private X server (Xvfb)
// against the demo's simulated peers: the window opens on the keyed address and paints the
// UI; closing hides it while the bridge keeps answering; the tray's Show brings it back; a
// second start raises the first copy's window and ends quietly; Quit ends the process in
// bounded time even while a job waits on a silent TallyPrime, taking the tray's image (kept in
// a private folder of the program's own) with it; another program on the port gets the
// warning and nothing is written; a failed start leaves the crash log.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>

#include "app/temp_folder.h"
#include "connector_process.h"
#include "ov/build_config.h"
#include "util/json.h"
#include "x_display.h"

namespace ov::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::testing::read_text;

const std::string TITLE = "Ordovan Rovuv Ozuriveva";
const std::string STALE_TEXT =
    "Ordovan Rovuv Ozuriveva is already running but is not responding.\n\n"
    "Open Task Manager, end every OrdovanConnector task, then start it again.";

// The service's web site is admitted by its origin, as its Send to Tally button is.
httplib::Headers site_origin() { return {{"Origin", build::SITE_URL}}; }

class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = VirtualDisplay::start().release();
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "SKIPPED: no X server could be started (Xvfb missing?); the window is not tested";
    fs::create_directories(home_.path() / "run");
    fs::permissions(home_.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    port_ = free_loopback_port();
  }

  // A failed test shows what the programs wrote, and the crash log with its stack when one died.
  void TearDown() override {
    if (!HasFailure()) return;
    for (const fs::path& log : {home_.path() / "first.log", home_.path() / "run" / "ov_tally_connector_crash.log"})
      if (fs::exists(log)) std::cerr << "--- " << log.filename().string() << "\n" << read_text(log) << "\n";
  }

  // The environment of a desktop user with this test's own display, home and state folders.
  std::map<std::string, std::string> user_env() const {
    return {{"DISPLAY", display_->name()},
            {"WAYLAND_DISPLAY", ""},
            {"HOME", home_.path().string()},
            {"XDG_RUNTIME_DIR", (home_.path() / "run").string()},
            {"XDG_CACHE_HOME", ""},
            {"XDG_CONFIG_HOME", ""},
            {"XDG_DATA_HOME", ""},
            {"LOCALAPPDATA", (home_.path() / "appdata").string()},
            {"NO_AT_BRIDGE", "1"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home_.path() / "no-bus").string()}};
  }

  std::unique_ptr<ChildProcess> start(const std::string& program, std::vector<std::string> args, const std::string& log) {
    return std::make_unique<ChildProcess>(program, args, user_env(), (home_.path() / log).string(), true);
  }

  // The demo's banner up to the line naming the simulator's fault control; `banner` gets the lines.
  std::string read_faults_address(ChildProcess& demo, std::string& banner) {
    for (int i = 0; i < 20; ++i) {
      std::optional<std::string> line = demo.read_line(30s);
      if (!line) break;
      banner += *line + "\n";
      std::smatch m;
      if (std::regex_search(*line, m, std::regex("(http://127\\.0\\.0\\.1:[0-9]+)/faults"))) return m[1];
    }
    return "";
  }

  Json state() {
    httplib::Client bridge("127.0.0.1", port_);
    bridge.set_read_timeout(5s);
    httplib::Result r = bridge.Get("/api/state", site_origin());
    return r && r->status == 200 ? Json::parse(r->body) : Json();
  }

  static inline VirtualDisplay* display_ = nullptr;
  app::testing::TempFolder home_;
  int port_ = 0;
};

// The page has painted its content, not only a colour: the window's background or the page's
// own canvas alone fill (nearly) every pixel, the UI's bars, cards and text leave a good share
// of other colours.
bool painted(const std::vector<unsigned char>& rgb) {
  std::map<std::uint32_t, size_t> colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) ++colours[(std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2]];
  size_t commonest = 0;
  for (const auto& [colour, count] : colours) commonest = std::max(commonest, count);
  const size_t pixels = rgb.size() / 3;
  return pixels > 0 && pixels - commonest > pixels / 20 && colours.size() > 50;
}

TEST_F(DesktopTest, WindowHidesOnCloseComesBackThroughTheTrayAndASecondStartAndQuitEndsIt) {
  auto first = start(DESKTOP_CONNECTOR, {"--demo", "--port", std::to_string(port_)}, "first.log");
  std::string banner;
  const std::string faults = read_faults_address(*first, banner);
  ASSERT_FALSE(faults.empty()) << read_text(home_.path() / "first.log");

  std::vector<unsigned long> windows = display_->wait_for_viewable(TITLE, 30s);
  ASSERT_EQ(windows.size(), 1u) << read_text(home_.path() / "first.log");
  const unsigned long window = windows[0];
  EXPECT_EQ(display_->title(window), TITLE);  // never the page's title, never the key
  EXPECT_EQ(display_->size(window), std::make_pair(900, 700));
  const fs::path shot = fs::path(SCREENSHOT_DIR) / "desktop_window.png";
  ASSERT_TRUE(eventually([&] { return painted(display_->capture(window)); }, 30s)) << "the page never painted";
  // The shot once the status poll has filled in the TallyPrime card and the page holds still.
  ASSERT_TRUE(eventually([&] { return state().value("tally", Json::object()).value("reachable", false); }, 10s));
  std::vector<unsigned char> last;
  EXPECT_TRUE(eventually([&] {
    std::vector<unsigned char> now = display_->capture(window, shot);
    const bool settled = painted(now) && now == last;
    last = std::move(now);
    return settled;
  }, 10s)) << "the page went blank or never held still";
  EXPECT_TRUE(fs::exists(shot));

  // The tray's image sits in the program's own folder of the private runtime folder, and in
  // nothing other users may enter.
  const fs::path icon_folder = home_.path() / "run" / "ov_tally_connector";
  EXPECT_TRUE(fs::exists(icon_folder / "ov_tally_connector.png"));
  EXPECT_EQ(fs::status(icon_folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(home_.path() / "run" / "ov_tally_connector.png"));

  // Closing only hides: the bridge keeps answering the web site.
  display_->ask_to_close(window);
  ASSERT_TRUE(eventually([&] { return !display_->viewable(window); }, 10s));
  Json status = state();
  EXPECT_EQ(status["version"], "4.5") << status.dump();

  // The tray's Show.
  first->write_line("show");
  EXPECT_TRUE(eventually([&] { return display_->viewable(window); }, 10s));

  // A second start raises the first copy's window and ends at once, with no window of its own.
  display_->ask_to_close(window);
  ASSERT_TRUE(eventually([&] { return !display_->viewable(window); }, 10s));
  auto second = start(CONNECTOR, {"--demo", "--port", std::to_string(port_)}, "second.log");
  EXPECT_EQ(second->wait_for_exit(15s), 0) << read_text(home_.path() / "second.log");
  EXPECT_TRUE(eventually([&] { return display_->viewable(window); }, 10s));
  EXPECT_EQ(display_->wait_for_viewable(TITLE, 1s).size(), 1u);

  // Quit while a job waits on a TallyPrime that answers nothing: the process still ends soon.
  httplib::Client control(faults);
  ASSERT_TRUE(control.Post("/faults", R"({"kind":"no_answer"})", "application/json"));
  std::thread job([this] {
    httplib::Client bridge("127.0.0.1", port_);
    bridge.set_read_timeout(120s);
    bridge.Post("/api/recheck", site_origin(), "{}", "application/json");
  });
  ASSERT_TRUE(eventually([&] { return state().value("tally", Json::object()).value("working", false); }, 10s));
  const auto asked = std::chrono::steady_clock::now();
  first->write_line("quit");
  EXPECT_EQ(first->wait_for_exit(15s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_TRUE(display_->wait_for_viewable(TITLE, 0s).empty());
  job.join();
  EXPECT_FALSE(fs::exists(icon_folder)) << "the tray's image outlived the program";

  // The window's address with the run's key was never written anywhere.
  while (std::optional<std::string> line = first->read_line(0ms)) banner += *line + "\n";
  const std::string logged = banner + read_text(home_.path() / "first.log") + read_text(home_.path() / "second.log");
  EXPECT_EQ(logged.find("?k="), std::string::npos) << logged;
  // Nothing failed on the way: a crash (in the tray's stand-in icon, say) leaves its stack here.
  const fs::path crash_log = home_.path() / "run" / "ov_tally_connector_crash.log";
  EXPECT_FALSE(fs::exists(crash_log)) << read_text(crash_log);
}

TEST_F(DesktopTest, AnotherProgramOnThePortGetsTheWarningAndNothingIsWritten) {
  httplib::Server other;
  other.Get("/show", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  ASSERT_TRUE(other.bind_to_port("127.0.0.1", port_));
  std::thread serving([&] { other.listen_after_bind(); });

  auto copy = start(CONNECTOR, {"--port", std::to_string(port_)}, "copy.log");
  std::vector<unsigned long> warning = display_->wait_for_viewable(TITLE, 20s);
  ASSERT_EQ(warning.size(), 1u) << read_text(home_.path() / "copy.log");
  // Mapped comes before drawn: wait for the dialog's own pixels.
  auto drawn = [](const std::vector<unsigned char>& rgb) {
    size_t lit = 0;
    for (unsigned char c : rgb) lit += c > 0x40;
    return lit > rgb.size() / 2;
  };
  EXPECT_TRUE(eventually([&] { return drawn(display_->capture(warning[0], fs::path(SCREENSHOT_DIR) / "desktop_stale_warning.png")); }, 10s));
  display_->ask_to_close(warning[0]);  // as the OK button does
  EXPECT_EQ(copy->wait_for_exit(10s), 1);
  EXPECT_NE(read_text(home_.path() / "copy.log").find(STALE_TEXT), std::string::npos);
  EXPECT_FALSE(fs::exists(home_.path() / "appdata" / "OrdovanTallyConnector" / "state.json"));
  other.stop();
  serving.join();
}

// A window started on another port over the same records as a running bridge: it refuses,
// naming that copy, and reads and writes nothing of the records.
TEST_F(DesktopTest, AWindowOverTheRecordsOfARunningCopyIsRefusedNamingIt) {
  const int bridge_port = free_loopback_port();
  auto bridge = start(CONNECTOR, {"--serve", "--port", std::to_string(bridge_port)}, "bridge.log");
  ASSERT_TRUE(bridge->read_line(30s)) << read_text(home_.path() / "bridge.log");
  const fs::path records = home_.path() / "appdata" / "OrdovanTallyConnector";
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(records))
    if (entry.is_regular_file()) before[entry.path().filename().string()] = read_text(entry.path());

  auto copy = start(CONNECTOR, {"--port", std::to_string(port_)}, "copy.log");
  std::vector<unsigned long> warning = display_->wait_for_viewable(TITLE, 20s);
  ASSERT_EQ(warning.size(), 1u) << read_text(home_.path() / "copy.log");
  display_->ask_to_close(warning[0]);  // as the OK button does
  EXPECT_EQ(copy->wait_for_exit(10s), 1);
  EXPECT_NE(read_text(home_.path() / "copy.log")
                .find("in use by the bridge on port " + std::to_string(bridge_port) + " (process " +
                      std::to_string(bridge->pid())),
            std::string::npos)
      << read_text(home_.path() / "copy.log");
  for (const auto& [name, bytes] : before)
    if (name != "state.journal") {
      EXPECT_EQ(read_text(records / name), bytes) << name;
    }
  EXPECT_EQ(read_text(records / "state.journal").rfind(before["state.journal"], 0), 0u) << "the journal only grew";
}

TEST_F(DesktopTest, AStartThatFailsWritesThePrivateCrashLog) {
  // An installed copy that has lost some of its files: beside the build's program so that a
  // hard link does, and of this run alone, as runs of the suite side by side share the build.
  const fs::path build = fs::path(CONNECTOR).parent_path();
  const fs::path module = build / "ordovan-connector-desktop.so";
  struct Case {
    const char* lost;
    std::vector<fs::path> kept;  // files of the build put beside the copy
    const char* error;           // the exception's type and the start of its text
    std::string names;           // what the text must name
  };
  const Case cases[] = {
      {"the UI's files", {module}, "std::runtime_error: ", "window files cannot be read"},
      {"the desktop module", {}, "ov::platform::ModuleUnavailable: A module cannot be loaded: ", module.filename().string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lost);
    const fs::path installed = fs::path(SCREENSHOT_DIR) / ("broken-install-" + std::to_string(::getpid()));
    fs::remove_all(installed);
    fs::create_directories(installed / "webui");
    std::vector<fs::path> files = c.kept;
    files.emplace_back(CONNECTOR);
    for (const fs::path& file : files) {
      std::error_code linked;
      fs::create_hard_link(file, installed / file.filename(), linked);
      if (linked) fs::copy_file(file, installed / file.filename());
    }
    const fs::path log = home_.path() / "run" / "ov_tally_connector_crash.log";
    fs::remove(log);

    auto copy = start((installed / "ordovan-connector").string(), {"--port", std::to_string(port_)}, "broken.log");
    std::optional<int> status = copy->wait_for_exit(30s);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_TRUE(display_->wait_for_viewable(TITLE, 0s).empty());

    const std::string text = read_text(log);
    EXPECT_EQ(text.rfind(std::string("Ordovan Rovuv Ozuriveva failed to start:\n\n") + c.error, 0), 0u) << text;
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    EXPECT_NE(text.find("Stack trace"), std::string::npos);
    EXPECT_EQ(text.find(home_.path().string() + "/appdata"), std::string::npos) << "no environment in the log";
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove_all(installed);
  }
}

}  // namespace
}  // namespace ov::e2e
