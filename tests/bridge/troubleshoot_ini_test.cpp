// The troubleshooter over a TallyPrime folder laid out on this computer's own file system: the
// checks read its tally.ini, the fixes change it through the real bridge and the real files,
// byte for byte in each encoding and line ending TallyPrime's file comes in, with its backup
// and the undo.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "import_fixture.h"
#include "repair/ini_encodings.h"
#include "util/path_text.h"

namespace ov::bridge::testing {
namespace {

namespace fs = std::filesystem;
using repair::IniEncoding;
using repair::testing::encoded;

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// TallyPrime's settings with the connection off, in `ending` throughout except one line.
std::string settings(const std::string& ending, const std::string& mode, const std::string& port) {
  return "; Réglages — Sharma" + ending + "[Tally]" + ending + "User TDL = Yes" + ending + "Client Server = " + mode +
         ending + "ServerPort = " + port + "\n" + "Load = Sharma & Sons Traders" + ending;
}

// Every encoding the file is kept in, Windows-1252 (which holds the é) among them.
std::vector<repair::testing::EncodingCase> encodings() {
  std::vector<repair::testing::EncodingCase> all(std::begin(repair::testing::UNICODE_ENCODINGS),
                                                 std::end(repair::testing::UNICODE_ENCODINGS));
  all.push_back({"windows-1252", IniEncoding::windows_1252});
  return all;
}
const char* const ENDINGS[] = {"\r\n", "\n", "\r"};

class TroubleshootIniTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    fs::create_directories(tally_dir_);
    std::ofstream(tally_dir_ / "tally.exe", std::ios::binary) << "MZ";
    ASSERT_TRUE(store_->set_tally_exe(util::path_to_utf8(tally_dir_ / "tally.exe")));
  }

  Json run() { return post_json("/api/troubleshoot/run", Json::object()); }
  Json fix(const std::string& id, const Json& params) {
    return post_json("/api/troubleshoot/fix", {{"id", id}, {"params", params}});
  }
  static Json check(const Json& report, const std::string& id) {
    for (const auto& c : report["checks"])
      if (c["id"] == id) return c;
    return nullptr;
  }
  static std::vector<std::string> fix_ids(const Json& check) {
    std::vector<std::string> ids;
    for (const auto& f : check["fixes"]) ids.push_back(f["id"].get<std::string>());
    return ids;
  }

  fs::path tally_dir_ = dir_ / "TallyPrime 4";
  fs::path ini_ = tally_dir_ / "tally.ini";
};

TEST_F(TroubleshootIniTest, TheChecksFindTheFolderAndItsSettingsFile) {
  std::ofstream(ini_, std::ios::binary) << settings("\r\n", "Both", std::to_string(tally_.port()));
  const Json report = run();
  EXPECT_EQ(report["tally"]["exe"], util::path_to_utf8(tally_dir_ / "tally.exe"));
  EXPECT_EQ(report["tally"]["ini"], util::path_to_utf8(ini_));
  EXPECT_EQ(check(report, "installed")["status"], "ok");
  EXPECT_EQ(check(report, "setting")["status"], "ok") << check(report, "setting").dump();
  EXPECT_EQ(check(report, "setting")["summary"], "Acting as Both, port " + std::to_string(tally_.port()));
}

TEST_F(TroubleshootIniTest, TurningTheConnectionOnEditsTwoLinesAndTheUndoPutsEveryByteBack) {
  const int port = tally_.port();
  for (const auto& enc : encodings()) {
    for (const char* ending : ENDINGS) {
      SCOPED_TRACE(std::string(enc.name) + " / " + (ending[0] == '\n' ? "lf" : ending[1] ? "crlf" : "cr"));
      const std::string before = encoded(enc.encoding, settings(ending, "None", "9000"));
      std::ofstream(ini_, std::ios::binary | std::ios::trunc) << before;
      ASSERT_TRUE(store_->set_tally_port(port));

      const Json setting = check(run(), "setting");
      ASSERT_EQ(setting["status"], "fail") << setting.dump();
      EXPECT_EQ(setting["summary"], "Acting as: None");
      EXPECT_EQ(fix_ids(setting), std::vector<std::string>{"enable_gateway"});

      const Json enabled = fix("enable_gateway", {{"port", port}});
      ASSERT_EQ(enabled["ok"], true) << enabled.dump();
      EXPECT_EQ(file_bytes(ini_), encoded(enc.encoding, settings(ending, "Both", std::to_string(port))));
      const fs::path backup = dir_ / "tally-ini-backups" / enabled["backup"].get<std::string>();
      EXPECT_EQ(file_bytes(backup), before) << "the backup is the file as it was";
      EXPECT_EQ(check(run(), "setting")["status"], "ok");

      // The connector moved to TallyPrime's old port: the file is not touched.
      std::ofstream(ini_, std::ios::binary | std::ios::trunc) << encoded(enc.encoding, settings(ending, "Both", "9000"));
      const Json different = check(run(), "setting");
      ASSERT_EQ(different["status"], "fail");
      EXPECT_EQ(fix_ids(different), (std::vector<std::string>{"use_port", "enable_gateway"}));
      EXPECT_EQ(fix("use_port", {{"port", 9000}})["ok"], true);
      EXPECT_EQ(state_->tally_port(), 9000);
      EXPECT_EQ(check(run(), "setting")["status"], "ok");
      EXPECT_EQ(file_bytes(ini_), encoded(enc.encoding, settings(ending, "Both", "9000")));

      const Json undone = fix("undo_ini", {{"backup", enabled["backup"]}});
      ASSERT_EQ(undone["ok"], true) << undone.dump();
      EXPECT_EQ(file_bytes(ini_), before);
      const fs::path undo_backup = backup.parent_path() / undone["backup"].get<std::string>();
      EXPECT_EQ(file_bytes(undo_backup), encoded(enc.encoding, settings(ending, "Both", "9000")))
          << "the undo can itself be undone";
    }
  }
}

}  // namespace
}  // namespace ov::bridge::testing
