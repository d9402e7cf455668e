// TallyPrime under Wine, read and driven through the platform layer against real files and
// real processes: a Wine prefix laid out in a temporary folder, and a stand-in for Wine's
// loader (a copy of the shell named as Wine names its loader, started under a Windows program
// name as Wine starts one).
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>

#include "eventually.h"
#include "platform/process_control.h"
#include "platform/processes.h"
#include "platform/wine.h"
#include "tools/portable/child_process.h"
#include "tools/portable/environment.h"
#include "tools/portable/temp_folder.h"
#include "util/path_text.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "MZ";
}

// A Wine prefix as wineboot leaves it: drive_c, and the drive links of dosdevices.
fs::path lay_out_prefix(const fs::path& prefix, const fs::path& d_drive = {}) {
  fs::create_directories(prefix / "drive_c");
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  if (!d_drive.empty()) fs::create_directory_symlink(d_drive, prefix / "dosdevices" / "d:");
  return fs::canonical(prefix);
}

// A process that looks to /proc as Wine running `program` in `prefix`: its executable is a
// file named "wine64-preloader", its first argument the program. It says "ready" once it is
// that process, and waits on a pipe nobody writes.
class StandInWineProcess {
 public:
  StandInWineProcess(const portable::TempFolder& dir, const std::string& program, const fs::path& prefix) {
    const fs::path loader = dir / "wine64-preloader";
    if (!fs::exists(loader)) fs::copy_file("/bin/bash", loader);
    const fs::path fifo = dir / ("never-written-" + std::to_string(count_++));
    ::mkfifo(fifo.c_str(), 0600);
    child_ = std::make_unique<portable::ChildProcess>(
        "/bin/bash",
        std::vector<std::string>{"-c", R"(exec -a "$0" "$1" -c 'echo ready; read -r _ <"$1"' wine "$2")", program,
                                 loader.string(), fifo.string()},
        std::map<std::string, std::string>{{"WINEPREFIX", prefix.string()}});
    ready_ = child_->read_line(std::chrono::seconds(10)) == std::optional<std::string>("ready");
  }
  std::uint32_t pid() const { return child_->pid(); }
  bool ready() const { return ready_; }
  int wait() { return child_->wait(); }

 private:
  static inline int count_ = 0;
  std::unique_ptr<portable::ChildProcess> child_;
  bool ready_ = false;
};

TEST(WinePrefix, WindowsPathsLieBehindThePrefixsDriveLinks) {
  portable::TempFolder dir;
  fs::create_directories(dir / "data");
  const fs::path prefix = lay_out_prefix(dir / "prefix", fs::canonical(dir / "data"));
  struct Case {
    const char* windows_path;
    fs::path expected;
  };
  const Case cases[] = {
      {"C:\\Program Files\\TallyPrime", prefix / "drive_c" / "Program Files" / "TallyPrime"},
      {"c:/TallyPrime/", prefix / "drive_c" / "TallyPrime"},
      {"D:\\TallyPrime\\tally.exe", fs::canonical(dir / "data") / "TallyPrime" / "tally.exe"},
      {"C:\\", prefix / "drive_c"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_in_wine_prefix(prefix, c.windows_path), c.expected) << c.windows_path;
  for (const char* not_a_drive_path : {"\\\\server\\share\\TallyPrime", "TallyPrime", "/opt/TallyPrime", ""})
    EXPECT_EQ(path_in_wine_prefix(prefix, not_a_drive_path), std::nullopt) << not_a_drive_path;

  touch(prefix / "drive_c" / "TallyPrime" / "tally.exe");
  EXPECT_EQ(wine_prefix_of(prefix / "drive_c" / "TallyPrime" / "tally.exe"), prefix);
  EXPECT_EQ(wine_prefix_of(dir / "data"), std::nullopt);
}

TEST(WinePrefix, TheOnesSearchedAreWineprefixThenTheHomeFoldersEachOnce) {
  portable::TempFolder dir;
  const fs::path given = lay_out_prefix(dir / "given");
  const fs::path home_prefix = lay_out_prefix(dir / "home" / ".wine");
  portable::ScopedEnv home("HOME", (dir / "home").string());
  {
    portable::ScopedEnv wine_prefix("WINEPREFIX", given.string());
    EXPECT_EQ(wine_prefixes(), (std::vector<fs::path>{given, home_prefix}));
    EXPECT_EQ(local_locations("C:\\TallyPrime"),
              (std::vector<std::string>{(given / "drive_c" / "TallyPrime").string(),
                                        (home_prefix / "drive_c" / "TallyPrime").string()}));
  }
  portable::ScopedEnv same("WINEPREFIX", home_prefix.string() + "/");
  EXPECT_EQ(wine_prefixes().size(), 1u) << "one prefix named twice";
  portable::ScopedEnv missing("WINEPREFIX", (dir / "no-such-prefix").string());
  fs::remove_all(dir / "home");
  EXPECT_TRUE(wine_prefixes().empty());
  EXPECT_TRUE(list_processes().empty()) << "no prefix, no TallyPrime";
}

class WineProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = lay_out_prefix(dir_ / "prefix");
    other_prefix_ = lay_out_prefix(dir_ / "other");
    touch(prefix_ / "drive_c" / "TallyPrime" / "tally.exe");
  }
  portable::TempFolder dir_;
  portable::ScopedEnv home_{"HOME", dir_.path().string()};  // no ~/.wine
  fs::path prefix_, other_prefix_;
};

TEST_F(WineProcessTest, ATallyExeOfAPrefixSearchedIsListedWithItsProgramAndAge) {
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  StandInWineProcess tally(dir_, "C:\\TallyPrime\\tally.exe", prefix_);
  StandInWineProcess elsewhere(dir_, "C:\\TallyPrime\\tally.exe", other_prefix_);
  ASSERT_TRUE(tally.ready() && elsewhere.ready());
  portable::ScopedEnv searched("WINEPREFIX", prefix_.string());

  EXPECT_THAT(list_processes(), ::testing::ElementsAre(::testing::Field(&ProcessEntry::pid, tally.pid())));
  EXPECT_EQ(process_image_name(tally.pid()), "tally.exe");
  EXPECT_EQ(process_image_name(elsewhere.pid()), "") << "another prefix's Wine is not the user's TallyPrime";
  EXPECT_EQ(process_path(tally.pid()), (prefix_ / "drive_c" / "TallyPrime" / "tally.exe").string());
  auto started = process_start_unix_seconds(tally.pid());
  ASSERT_TRUE(started.has_value());
  EXPECT_GE(*started, before - 2);
  EXPECT_EQ(process_image_name(::getpid()), "") << "not a Wine process";
  EXPECT_EQ(process_path(::getpid()), "");
}

TEST_F(WineProcessTest, StartedByItsNativePathTheProgramIsThatPath) {
  const std::string native = (prefix_ / "drive_c" / "TallyPrime" / "tally.exe").string();
  StandInWineProcess tally(dir_, native, prefix_);
  ASSERT_TRUE(tally.ready());
  portable::ScopedEnv searched("WINEPREFIX", prefix_.string());
  EXPECT_EQ(process_image_name(tally.pid()), "tally.exe");
  EXPECT_EQ(process_path(tally.pid()), native);
}

TEST_F(WineProcessTest, EndingChecksTheProgramOnTheProcessItEnds) {
  StandInWineProcess tally(dir_, "C:\\TallyPrime\\tally.exe", prefix_);
  ASSERT_TRUE(tally.ready());
  std::string seen;
  EXPECT_FALSE(terminate_checked(tally.pid(), [&](const std::string& path) {
    seen = path;
    return false;
  }));
  EXPECT_EQ(seen, (prefix_ / "drive_c" / "TallyPrime" / "tally.exe").string());
  EXPECT_FALSE(terminate_checked(::getpid(), [](const std::string&) { return true; })) << "not a Wine process";
  EXPECT_TRUE(terminate_checked(tally.pid(), [](const std::string&) { return true; }));
  tally.wait();  // it ends: the test would hang here otherwise
  EXPECT_FALSE(terminate_checked(tally.pid(), [](const std::string&) { return true; })) << "gone";
}

// `wine` is found on PATH; a stand-in there writes down how it was started.
TEST_F(WineProcessTest, StartingRunsWineInTheProgramsFolderWithItsPrefix) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path record = dir_ / "started";
  std::ofstream(bin / "wine") << "#!/bin/sh\nprintf '%s\\n' \"$*\" \"$PWD\" \"$WINEPREFIX\" >\"" << record.string()
                              << ".tmp\"\nmv \"" << record.string() << ".tmp\" \"" << record.string() << "\"\n";
  fs::permissions(bin / "wine", fs::perms::owner_all);
  portable::ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
  portable::ScopedEnv other("WINEPREFIX", other_prefix_.string());

  const fs::path exe = prefix_ / "drive_c" / "TallyPrime" / "tally.exe";
  ASSERT_TRUE(start_under_wine(exe, exe.parent_path()));
  ASSERT_TRUE(eventually([&] { return fs::exists(record); }));
  std::ifstream in(record);
  std::string args, folder, wine_prefix;
  std::getline(in, args);
  std::getline(in, folder);
  std::getline(in, wine_prefix);
  EXPECT_EQ(args, exe.string());
  EXPECT_EQ(folder, exe.parent_path().string());
  EXPECT_EQ(wine_prefix, prefix_.string()) << "the program's own prefix, not the one this process names";

  EXPECT_FALSE(start_under_wine(dir_ / "tally.exe", dir_.path())) << "outside any prefix";
  portable::ScopedEnv no_wine("PATH", (dir_ / "empty").string());
  EXPECT_FALSE(start_under_wine(exe, exe.parent_path()));
}

}  // namespace
}  // namespace ov::platform
