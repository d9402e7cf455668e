#include "repair/installs.h"

#include <gtest/gtest.h>

#include <set>

#include "repair/win_path.h"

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

}  // namespace
}  // namespace ov::repair
