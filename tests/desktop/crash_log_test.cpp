// The crash log: the failure's text only, in a folder of the user's own, never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/config.h"
#include "app/temp_folder.h"
#include "desktop/crash_log.h"
#include "platform/crash_report.h"

namespace ov::desktop {
namespace {

namespace fs = std::filesystem;
using app::testing::read_text;
using app::testing::write_text;

mode_t mode_of(const fs::path& p) {
  struct stat info {};
  ::lstat(p.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(CrashLogTest, TheTextHasTheFailureAndNeverTheKey) {
  const std::string key = app::read_environment().local_key;
  const std::string text =
      crash_text("std::runtime_error", "cannot open http://127.0.0.1:8765/?k=" + key, "  frame one\n", key);
  EXPECT_EQ(text, "Ordovan Rovuv Ozuriveva failed to start:\n\nstd::runtime_error: cannot open http://127.0.0.1:8765/?k=…\n\n"
                  "Stack trace, innermost call first:\n  frame one\n");
  EXPECT_NE(platform::stack_trace().find("\n"), std::string::npos);
}

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", (root_.path() / "home").c_str(), 1);
    fs::create_directories(root_.path() / "home");
  }
  void TearDown() override {
    ::setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
    ::setenv("HOME", saved_home_.c_str(), 1);
  }
  app::testing::TempFolder root_;
  std::string saved_runtime_, saved_home_;
};

TEST_F(PrivateFolderTest, TheLogGoesToThePrivateRuntimeFolderElseToThePrivateCache) {
  const fs::path runtime = root_.path() / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(crash_log_path(), runtime / "ov_tally_connector_crash.log");

  // A runtime folder others may write into is not used; the cache is made private.
  fs::permissions(runtime, fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(crash_log_path(), root_.path() / "home" / ".cache" / "ov_tally_connector_crash.log");
  EXPECT_EQ(mode_of(root_.path() / "home" / ".cache"), 0700u);
  ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  EXPECT_EQ(crash_log_path(), root_.path() / "home" / ".cache" / "ov_tally_connector_crash.log");
}

TEST_F(PrivateFolderTest, EachCrashReplacesTheLogReadableByTheUserAlone) {
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  const fs::path first = log_crash("std::logic_error", "the earlier failure", "");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(mode_of(first), 0600u);
  log_crash("std::runtime_error", "second", "  f\n");
  const std::string text = read_text(first);
  EXPECT_NE(text.find("std::runtime_error: second"), std::string::npos);
  EXPECT_EQ(text.find("the earlier failure"), std::string::npos);

  // A file planted with wider rights is narrowed before anything is written into it.
  ::chmod(first.c_str(), 0644);
  log_crash("std::runtime_error", "third", "");
  EXPECT_EQ(mode_of(first), 0600u);
}

TEST_F(PrivateFolderTest, ALinkPlantedAtTheLogIsNeverFollowed) {
  const fs::path target = root_.path() / "victim.txt";
  write_text(target, "precious");
  const fs::path log = root_.path() / "home" / ".cache" / "ov_tally_connector_crash.log";
  fs::create_directories(log.parent_path());
  fs::create_symlink(target, log);
  EXPECT_FALSE(platform::replace_private_file(log, "overwritten"));
  EXPECT_EQ(read_text(target), "precious");
}

}  // namespace
}  // namespace ov::desktop
