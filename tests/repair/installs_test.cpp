#include "repair/installs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/system.h"
#include "repair/tally_ini.h"
#include "repair/win_path.h"
#include "repair_fixture.h"
#include "tools/portable/environment.h"
#include "util/path_text.h"

namespace ov::repair {
namespace {

// A computer described by its files: every path in `files` exists, in any letter case.
InstallReadings readings(std::set<std::string> files, std::vector<std::string> running = {},
                         std::vector<RegistryInstall> registry = {}) {
  std::set<std::string> keys;
  for (const auto& f : files) keys.insert(path_key(f));
  return {std::move(running), std::move(registry), [keys](const std::string& p) { return keys.count(path_key(p)) > 0; }};
}

std::vector<std::string> exes(const std::vector<InstallRecord>& installs) {
  std::vector<std::string> out;
  for (const auto& i : installs) out.push_back(i.exe);
  return out;
}

TEST(FindInstalls, RunningFirstThenRememberedRegistryAndCommonFoldersEachOnce) {
  auto r = readings(
      {"D:\\Tally\\tally.exe", "D:\\Tally\\tally.ini", "C:\\TallyPrime\\tally.exe", "E:\\Mine\\tally.exe",
       "C:\\Program Files\\TallyPrime\\tally.exe", "F:\\Developer\\tallydev.exe"},
      {"d:/tally/TALLY.EXE"},
      {{"E:\\Mine\\", "TallyPrime Silver", "4.1"}, {"C:\\TallyPrime", "TallyPrime", "5.0"},
       {"F:\\Developer", "TallyPrime Developer", "5.0"}});
  auto found = find_installs("C:\\TallyPrime\\tally.exe", r);
  EXPECT_EQ(exes(found), (std::vector<std::string>{"d:/tally\\tally.exe", "C:\\TallyPrime\\tally.exe", "E:\\Mine\\tally.exe",
                                                   "C:\\Program Files\\TallyPrime\\tally.exe"}));
  EXPECT_TRUE(found[0].running);
  EXPECT_EQ(found[0].ini, "d:/tally\\tally.ini");
  EXPECT_EQ(found[0].found_by, InstallSource::running);
  EXPECT_FALSE(found[0].needs_confirmation());
  EXPECT_EQ(found[1].found_by, InstallSource::remembered);
  EXPECT_FALSE(found[1].needs_confirmation());
  EXPECT_EQ(found[1].ini, "");
  EXPECT_EQ(found[1].version, "5.0");
  EXPECT_EQ(found[2].dir, "E:\\Mine");
  EXPECT_EQ(found[2].name, "TallyPrime Silver");
  EXPECT_EQ(found[2].version, "4.1");
  EXPECT_TRUE(found[2].needs_confirmation());  // found by searching: the user sees it first
  EXPECT_EQ(found[3].found_by, InstallSource::common_folder);
  EXPECT_TRUE(found[3].needs_confirmation());
}

TEST(FindInstalls, RunningOnesComeFirstWhateverTheirPlace) {
  auto r = readings({"C:\\Program Files\\TallyPrime\\tally.exe", "C:\\Tally.ERP9\\tally.exe"}, {"C:\\Tally.ERP9\\tally.exe"});
  auto found = find_installs("C:\\Program Files\\TallyPrime", r);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].dir, "C:\\Tally.ERP9");
  EXPECT_EQ(found[0].name, "Tally.ERP 9");
  EXPECT_EQ(found[1].name, "TallyPrime");
  EXPECT_FALSE(found[1].running);
}

TEST(FindInstalls, NothingInstalledGivesNothing) { EXPECT_TRUE(find_installs("", readings({})).empty()); }

TEST(RegistryInstalls, TakesTallyEntriesButNeverTheConnector) {
  std::vector<platform::UninstallEntry> entries = {
      {"TallyPrime", "5.0", "  \"C:\\Program Files\\TallyPrime\\\" ", ""},
      {"Ordovan Tally Connector", "4.5", "C:\\Connector", ""},
      {"Notepad++", "8", "C:\\npp", ""},
      {"Tally.ERP 9", "6.6", "", "\"C:\\Tally, Old\\tally.exe\",0"},
      {"TallyPrime Edit Log", "5.0", "", "C:\\Tally, Inc\\tally.exe"},
      {"TallyPrime Server", "5.0", "", ""},
  };
  auto found = registry_installs_from(entries);
  EXPECT_EQ(found, (std::vector<RegistryInstall>{{"C:\\Program Files\\TallyPrime\\", "TallyPrime", "5.0"},
                                                 {"C:\\Tally, Old", "Tally.ERP 9", "6.6"},
                                                 {"C:\\Tally, Inc", "TallyPrime Edit Log", "5.0"}}));
}

TEST(RegistryInstalls, DisplayIconLosesOnlyAFinalIconIndex) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\TallyPrime\\tally.exe,0", "C:\\TallyPrime\\tally.exe"},
      {"\"C:\\TallyPrime\\tally.exe\",12", "C:\\TallyPrime\\tally.exe"},
      {"C:\\TallyPrime\\tally.exe,-101", "C:\\TallyPrime\\tally.exe"},
      {"C:\\Tally, Inc\\tally.exe", "C:\\Tally, Inc\\tally.exe"},
      {"C:\\Tally,5\\tally.exe", "C:\\Tally,5\\tally.exe"},
      {"C:\\TallyPrime\\tally.exe,", "C:\\TallyPrime\\tally.exe,"},
      {"", ""},
  };
  for (auto [value, path] : cases) EXPECT_EQ(display_icon_path(value), path) << value;
}

TEST(ResolveTdl, RelativeEntriesLiveInTallyPrimesFolder) {
  EXPECT_EQ(resolve_tdl(" \"Addons\\gst.tcp\" ", "C:\\TallyPrime\\"), "C:\\TallyPrime\\Addons\\gst.tcp");
  EXPECT_EQ(resolve_tdl("D:\\TDL\\x.tcp", "C:\\TallyPrime"), "D:\\TDL\\x.tcp");
  EXPECT_EQ(resolve_tdl("\\\\server\\share\\x.tcp", "C:\\TallyPrime"), "\\\\server\\share\\x.tcp");
  EXPECT_EQ(resolve_tdl("\"\"", "C:\\TallyPrime"), "");
}

// Windows paths read alike on every system; off Windows a path from "/" is the system's own.
TEST(Paths, WindowsPathsEverywhereAndNativeOnesOffWindows) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case windows_cases[] = {
      {"C:\\TallyPrime\\", "tally.ini", "C:\\TallyPrime\\tally.ini"},
      {"D:/Tally", "Addons\\gst.tcp", "D:/Tally\\Addons\\gst.tcp"},
      {"\\\\server\\share", "tally.exe", "\\\\server\\share\\tally.exe"},
  };
  for (const auto& c : windows_cases) EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder;
  EXPECT_EQ(parent_of("C:\\TallyPrime/tally.exe"), "C:\\TallyPrime");
  EXPECT_TRUE(same_path("c:/tallyprime/", "C:\\TallyPrime"));

  if (platform::is_windows()) GTEST_SKIP() << "no POSIX paths on Windows";
  const Case native_cases[] = {
      {"/home/asha/.wine/drive_c/TallyPrime/", "tally.ini", "/home/asha/.wine/drive_c/TallyPrime/tally.ini"},
      {"/opt/TallyPrime", "Addons\\gst.tcp", "/opt/TallyPrime/Addons/gst.tcp"},
  };
  for (const auto& c : native_cases) EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder;
  EXPECT_EQ(parent_of("/opt/Tally\\Prime/tally.exe"), "/opt/Tally\\Prime") << "a backslash is part of a name";
  EXPECT_EQ(file_name_of("/opt/Tally\\Prime"), "Tally\\Prime");
  EXPECT_FALSE(same_path("/opt/TallyPrime", "/opt/tallyprime")) << "letter case counts here";
  EXPECT_TRUE(same_path("/opt/TallyPrime/", "/opt/TallyPrime"));
  EXPECT_TRUE(is_absolute_path("/opt/TallyPrime"));
}

// Off Windows TallyPrime lives in a Wine prefix: its usual folders are searched there, and its
// add-ons' drive paths are read in the same prefix.
TEST(FindInstalls, OffWindowsTheCommonFoldersAreSearchedInTheWinePrefix) {
  if (platform::is_windows()) GTEST_SKIP() << "Windows' own folders";
  testing::TempDir dir;
  const auto prefix = dir / "prefix";
  const auto folder = prefix / "drive_c" / "Program Files" / "TallyPrime";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  testing::write_all(folder / "tally.exe", "MZ");
  testing::write_all(folder / "tally.ini", "[Tally]\r\n");
  portable::ScopedEnv wine_prefix("WINEPREFIX", util::path_to_utf8(prefix));
  portable::ScopedEnv home("HOME", util::path_to_utf8(dir.path()));

  const std::string native_folder = util::path_to_utf8(std::filesystem::canonical(folder));
  auto found = find_installs();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].exe, native_folder + "/tally.exe");
  EXPECT_EQ(found[0].ini, native_folder + "/tally.ini");
  EXPECT_EQ(found[0].name, "TallyPrime");
  EXPECT_TRUE(found[0].needs_confirmation()) << "found by searching";

  auto remembered = find_installs(native_folder + "/tally.exe");
  ASSERT_EQ(remembered.size(), 1u);
  EXPECT_FALSE(remembered[0].needs_confirmation());

  EXPECT_EQ(common_folders_in_prefix(util::path_to_utf8(prefix)).front(), native_folder) << "a prefix the user gives";
  EXPECT_TRUE(common_folders_in_prefix(native_folder).empty()) << "not a prefix";
  EXPECT_TRUE(common_folders_in_prefix("C:\\Users\\asha").empty());

  const std::string drive_c = util::path_to_utf8(std::filesystem::canonical(prefix / "drive_c"));
  EXPECT_EQ(resolve_tdl("C:\\TDL\\gst.tcp", native_folder), drive_c + "/TDL/gst.tcp");
  EXPECT_EQ(resolve_tdl("\"Addons\\gst.tcp\"", native_folder), native_folder + "/Addons/gst.tcp");
  EXPECT_EQ(resolve_tdl("/srv/tdl/x.tcp", native_folder), "/srv/tdl/x.tcp");
}

}  // namespace
}  // namespace ov::repair
