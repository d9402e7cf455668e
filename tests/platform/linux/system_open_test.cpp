// Opening a target with the desktop's xdg-open: its exit status decides, so a browser or file
// manager that fails to start is a failure the user hears of, not an "opened".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system_open.h"
#include "tools/portable/environment.h"
#include "tools/portable/temp_folder.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

// A stand-in xdg-open on PATH that records its argument and exits with `status`.
void fake_xdg_open(const fs::path& folder, int status) {
  const fs::path script = folder / "xdg-open";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (folder / "opened").string() << "\"\nexit " << status << "\n";
  fs::permissions(script, fs::perms::owner_all);
}

TEST(SystemOpen, TheExitStatusOfXdgOpenDecides) {
  for (const auto& [status, opened] : {std::pair{0, true}, std::pair{3, false}, std::pair{4, false}}) {
    portable::TempFolder folder("ov-xdg-");
    fake_xdg_open(folder.path(), status);
    portable::ScopedEnv path("PATH", folder.path().string() + ":/usr/bin:/bin");
    EXPECT_EQ(system_open("https://ordovan.example.com/a b"), opened) << "exit " << status;
    std::ifstream got(folder.path() / "opened");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), "https://ordovan.example.com/a b") << "one argument";
  }
}

TEST(SystemOpen, NoXdgOpenAtAllIsAFailure) {
  portable::TempFolder folder("ov-xdg-");
  portable::ScopedEnv path("PATH", folder.path().string());
  EXPECT_FALSE(system_open("https://ordovan.example.com/"));
}

}  // namespace
}  // namespace ov::platform
