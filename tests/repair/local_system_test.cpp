// The System of this computer where it reads the file system.
#include <gtest/gtest.h>

#include "platform/system.h"
#include "repair/checks.h"
#include "repair/fixes.h"
#include "repair/system.h"
#include "repair_fixture.h"
#include "tally_sim.h"
#include "util/path_text.h"

namespace ov::repair::testing {
namespace {

TEST(LocalSystem, TellsFilesFromFolders) {
  TempDir dir;
  write_all(dir / "bank.tcp", "x");
  const util::SystemClock clock;
  LocalSystem sys(dir.path(), clock);
  std::string folder = util::path_to_utf8(dir.path());
  std::string file = util::path_to_utf8(dir / "bank.tcp");
  EXPECT_TRUE(sys.exists(file));
  EXPECT_FALSE(sys.exists(folder));
  EXPECT_TRUE(sys.folder_exists(folder));
  EXPECT_FALSE(sys.folder_exists(file));
  EXPECT_FALSE(sys.folder_exists(util::path_to_utf8(dir / "offline")));
  EXPECT_FALSE(sys.exists(""));
  EXPECT_FALSE(sys.folder_exists(""));
}

LocalSystem local_system(const TempDir& dir) {
  static const util::SystemClock clock;
  return LocalSystem(IniFiles(IniBackups(dir / "backups"), dir.path()), clock);
}

// Off Windows nothing of TallyPrime's process can be read; its gateway answering on the port is
// what shows it open. The demo's simulated TallyPrime then passes the checks.
TEST(LocalSystem, OffWindowsAnAnsweringGatewayIsAnOpenTallyPrime) {
  if (platform::is_windows()) GTEST_SKIP() << "TallyPrime's process is read on Windows";
  TempDir dir;
  LocalSystem sys = local_system(dir);
  sim::TallySimulator gateway;
  gateway.load_fixture_file(sim::TallySimulator::fixture_path("trading"));
  gateway.start(0);

  auto snap = sys.probe(gateway.port(), false);
  EXPECT_EQ(snap.running, true);
  EXPECT_EQ(snap.listening_ports, std::vector<int>{gateway.port()});
  EXPECT_TRUE(snap.pids.empty());

  Context ctx({.port = gateway.port(), .version = "4.5", .latest_version = "4.5", .api_base = "http://127.0.0.1:1"});
  auto report = run_checks(sys, ctx);
  std::string states;
  for (const auto& c : report.checks) states += c.status.front();
  EXPECT_EQ(states, "ooooo" "sooos" "oooo" "owo");  // no tally.ini here; no service site to reach
  EXPECT_EQ(report.checks[1].summary, "");
  EXPECT_EQ(report.tally.company, "Sharma & Sons Traders");
  EXPECT_TRUE(report.ready);

  gateway.set_fault(sim::Fault::port_closed());
  auto closed = sys.probe(gateway.port(), false);
  EXPECT_NE(closed.running, true);
  EXPECT_TRUE(closed.listening_ports.empty());
}

// Off Windows the user may give the Wine prefix TallyPrime is installed in rather than its
// folder: the usual folders are looked in there.
TEST(LocalSystem, OffWindowsAWinePrefixGivenAsTheFolderFindsTallyPrimeInIt) {
  if (platform::is_windows()) GTEST_SKIP() << "no Wine on Windows";
  TempDir dir;
  const auto prefix = dir / "wine-tally";
  const auto folder = prefix / "drive_c" / "TallyPrime";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  write_all(folder / "tally.exe", "MZ");
  LocalSystem sys = local_system(dir);
  std::vector<std::string> remembered;
  Context ctx({.remember_exe = [&](const std::string& exe) { remembered.push_back(exe); }});

  const std::string native = util::path_to_utf8(std::filesystem::canonical(folder));
  EXPECT_EQ(apply_fix(sys, ctx, "locate_tally", {{"folder", util::path_to_utf8(prefix)}}).message,
            "The connector will use TallyPrime from " + native + ".");
  EXPECT_EQ(apply_fix(sys, ctx, "locate_tally", {{"folder", util::path_to_utf8(dir.path())}}).message,
            "There's no tally.exe in “" + util::path_to_utf8(dir.path()) + "”.")
      << "a folder that is no prefix is only itself";
  EXPECT_EQ(remembered, std::vector<std::string>{native + "/tally.exe"});
}

}  // namespace
}  // namespace ov::repair::testing
