// The text of state.json as the store writes and reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <system_error>

#include "app/dpapi.h"
#include "platform/system.h"
#include "store_fixture.h"
#include "util/base64.h"

namespace ov::app {
namespace {

using testing::parked;
using testing::voucher;

class StoreFile : public testing::StoreTest {};

bool is_one_ascii_line(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

TEST_F(StoreFile, WritesOneLineWithMembersInTheOrderTheyWereFirstSet) {
  if (dpapi::available()) GTEST_SKIP() << "the token is written protected here";
  Store& s = store();
  EXPECT_TRUE(s.set_company("Acme"));
  EXPECT_TRUE(s.set_session("tok-123", Json{{"name", "Ana"}, {"plan", "pro"}}));
  EXPECT_TRUE(s.set_tally_port(9001));
  EXPECT_TRUE(s.record_imports("Acme", {"20240105|100.00|RENT", "20240106|2500.50|SALARY"}, "05-01-2024 10:30"));
  EXPECT_TRUE(s.record_vouchers("Acme", {voucher("OVC-1")}));
  EXPECT_TRUE(s.park_pending("", {parked("OVC-2")}));
  EXPECT_TRUE(s.set_tally_exe("C:\\TallyPrime\\tally.exe"));

  EXPECT_EQ(file_text(),
            R"({"token": "", "user": {"name": "Ana", "plan": "pro"}, "config": null, "company": "Acme", )"
            R"("tallyPort": 9001, "imported": {"Acme": {"20240105|100.00|RENT": "05-01-2024 10:30", )"
            R"("20240106|2500.50|SALARY": "05-01-2024 10:30"}}, "vouchers": {"Acme": [{"remoteId": "OVC-1", )"
            R"("date": "20240105", "narration": "Rent", "amount": 100.0, "isDebit": true, "ledger": "Rent", )"
            R"("voucherType": "Payment", "bankLedger": "HDFC Bank", "accountHolder": "Ana Rao", )"
            R"("importedAt": "05-01-2024 10:30"}]}, "pending": {"_": [{"remoteId": "OVC-2", "date": "20240105", )"
            R"("narration": "Rent", "amount": 100.0, "isDebit": true, "ledger": "Rent", "voucherType": "Payment", )"
            R"("bankLedger": "HDFC Bank", "accountHolder": "Ana Rao", "fingerprint": "20240105|100.00|RENT"}]}, )"
            R"("tallyExe": "C:\\TallyPrime\\tally.exe"})");
  EXPECT_EQ(s.token(), "tok-123") << "the unprotected token lasts for the run";
  EXPECT_EQ(s.save_error(), "");
}

TEST_F(StoreFile, EscapesEverythingOutsidePrintableAscii) {
  struct Case {
    std::string text, written;
  } cases[] = {
      {"Caf\xc3\xa9", R"("Caf\u00e9")"},
      {"\xe2\x82\xb9 500", R"("\u20b9 500")"},
      {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"l1\nl2\r\t\b\f", R"("l1\nl2\r\t\b\f")"},
      {std::string("nul\0x\x01\x1f\x7f", 8), R"("nul\u0000x\u0001\u001f\u007f")"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(store().set_company(c.text));
    std::string text = file_text();
    EXPECT_TRUE(is_one_ascii_line(text)) << text;
    EXPECT_NE(text.find("\"company\": " + c.written), std::string::npos) << text;
    EXPECT_EQ(reopen().company(), c.text);
  }
}

TEST_F(StoreFile, WritesNumbersSoTheyReadBackTheSame) {
  struct Case {
    Json value;
    std::string written;
  } cases[] = {
      {100.0, "100.0"},       {12345.67, "12345.67"}, {0.1, "0.1"},       {-0.0, "-0.0"},
      {1e-7, "1e-07"},        {1e20, "1e+20"},         {0.0001, "0.0001"}, {-42, "-42"},
      {uint64_t(18446744073709551615ull), "18446744073709551615"},
      {int64_t(-9223372036854775807ll - 1), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(store().set_config(Json{{"n", c.value}}));
    EXPECT_NE(file_text().find("\"config\": {\"n\": " + c.written + "}"), std::string::npos) << file_text();
    auto config = reopen().config();
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["n"], c.value) << c.written;
  }
}

TEST_F(StoreFile, KeepsUnknownMembersInPlaceAndKnownOnesInFileOrder) {
  write_file(R"({"company": "X", "future": {"a": [1, 2.5, {"b": null}], "z": "\u00e9"}, "token": "", )"
             R"("tallyPort": 9001, "extra": [true, false]})");
  EXPECT_TRUE(store().set_tally_exe("tally.exe"));
  EXPECT_EQ(file_text(), R"({"token": "", "user": null, "config": null, "company": "X", )"
                         R"("future": {"a": [1, 2.5, {"b": null}], "z": "\u00e9"}, "tallyPort": 9001, )"
                         R"("extra": [true, false], "tallyExe": "tally.exe"})");
}

TEST_F(StoreFile, ReadsTheLegacyTokenAndNeverWritesItInTheClear) {
  write_file(R"({"token": ")" + util::base64_encode("legacy-token") + R"(", "user": {"id": 7}})");
  Store& s = store();
  EXPECT_EQ(s.token(), "legacy-token");
  EXPECT_EQ(s.user(), (Json{{"id", 7}}));

  EXPECT_TRUE(s.set_company("Acme"));
  Json saved = Json::parse(file_text());
  if (dpapi::available()) {
    EXPECT_NE(saved["token"], util::base64_encode("legacy-token"));
    EXPECT_EQ(reopen().token(), "legacy-token");
  } else {
    EXPECT_EQ(saved["token"], "");
    EXPECT_EQ(s.token(), "legacy-token");
    EXPECT_EQ(reopen().token(), "") << "without protection the session lasts for the run only";
  }
}

TEST_F(StoreFile, ATokenThatReadsAsNeitherFormSignsOut) {
  for (const char* stored : {"%%%", "AAAA////", "c2VjcmV0="}) {
    write_file(std::string(R"({"token": ")") + stored + R"(", "user": {"id": 1}})");
    EXPECT_EQ(reopen().token(), "") << stored;
  }
}

TEST_F(StoreFile, ReplacesATemporaryFileLeftFromBeforeAndLeavesNone) {
  testing::write_text(temp_file(), "half-written garbage from a crash");
  EXPECT_TRUE(store().set_company("Acme"));
  EXPECT_FALSE(std::filesystem::exists(temp_file()));
  EXPECT_EQ(reopen().company(), "Acme");
}

// What the system says for `err`, as the store must report it.
std::string system_text(int err) { return std::generic_category().message(err); }

TEST_F(StoreFile, AFailedSaveNamesThePathAndTheSystemsReasonAndKeepsMemory) {
  struct Case {
    const char* why;
    std::function<std::filesystem::path(const std::filesystem::path& folder)> break_it;
    std::function<void(const std::filesystem::path& folder)> mend_it;
    int err;
  } cases[] = {
      {"state.json is a folder",
       [](const auto& folder) {
         std::filesystem::create_directories(folder / "state.json" / "inside");
         return folder / "state.json";
       },
       [](const auto& folder) { std::filesystem::remove_all(folder / "state.json"); }, EISDIR},
      {"the folder is a file",
       [](const auto& folder) {
         testing::write_text(folder / "app", "not a folder");
         return folder / "app" / "state.json";
       },
       [](const auto& folder) {
         std::filesystem::remove(folder / "app");
         std::filesystem::create_directory(folder / "app");
       },
       ENOTDIR},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    auto path = c.break_it(folder.path());
    std::optional<Store> open;
    Store& s = open.emplace(path);
    EXPECT_FALSE(s.set_company("Acme")) << c.why;
    EXPECT_FALSE(s.record_imports("Acme", {"f1"}, "01-01-2024 10:00")) << c.why;
    EXPECT_EQ(s.company(), "Acme") << c.why;
    EXPECT_EQ(s.imported_keys("Acme").size(), 1u) << c.why;
    const std::string named = path.string() + " \xe2\x80\x94 ";
    if (platform::is_windows()) {  // the system's own wording, in the user's language
      EXPECT_EQ(s.save_error().rfind(named, 0), 0u) << s.save_error();
      EXPECT_GT(s.save_error().size(), named.size() + 3) << c.why;
    } else {
      EXPECT_EQ(s.save_error(), named + system_text(c.err)) << c.why;
    }
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp")) << c.why;

    c.mend_it(folder.path());
    EXPECT_TRUE(s.set_tally_port(9001));
    EXPECT_EQ(s.save_error(), "") << c.why;
    open.reset();
    Store again(path);
    EXPECT_EQ(again.company(), "Acme") << c.why;
    EXPECT_EQ(again.imported_keys("Acme").count("f1"), 1u) << c.why;
    EXPECT_EQ(again.tally_port(), 9001) << c.why;
  }
}

// The copies of damaged state files beside the state file.
std::vector<std::filesystem::path> damaged_copies(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("state.json.damaged-")) out.push_back(entry.path());
  return out;
}

// A damaged file keeps fingerprints, records and parked batches past the damage that the
// reader could not reach; written over, they would be gone. So it goes aside first.
TEST_F(StoreFile, ADamagedFileIsMovedAsideBeforeTheFirstSaveOverIt) {
  const std::string whole =
      R"({"token": "", "user": null, "config": null, "company": "Acme", "imported": {"Acme": {"f1": "t1", "f2": "t2"}}, )"
      R"("pending": {"Acme": [{"remoteId": "p1"}]}})";
  const std::string damaged[] = {whole.substr(0, whole.find("\"f2\"") + 3), whole + " trailing", "not JSON {",
                                 "[1, 2]"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    for (const auto& copy : damaged_copies(tmp_.path())) std::filesystem::remove(copy);
    write_file(text);
    Store& s = reopen();
    EXPECT_EQ(testing::read_text(file()), text) << "reading changes nothing";
    EXPECT_EQ(s.damage_notice().find(".damaged-"), std::string::npos) << "no copy yet: " << s.damage_notice();
    EXPECT_EQ(s.unverified_since("Acme"), "") << "what it held is unknown: every voucher is looked up";
    EXPECT_TRUE(s.set_tally_port(9001));
    const auto copies = damaged_copies(tmp_.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(std::regex_match(copies[0].filename().string(), std::regex(R"(state\.json\.damaged-\d{8}-\d{6})")));
    EXPECT_EQ(testing::read_text(copies[0]), text);
    EXPECT_NE(s.damage_notice().find(copies[0].string()), std::string::npos) << s.damage_notice();
    EXPECT_EQ(s.session_view().damage_notice, s.damage_notice()) << "the status poll shows it";
    EXPECT_EQ(s.save_error(), "");
    EXPECT_TRUE(s.set_company("Acme & Co"));
    EXPECT_EQ(damaged_copies(tmp_.path()).size(), 1u) << "only the damaged file goes aside";
  }
  // What could be read before the damage stays.
  write_file(damaged[0]);
  EXPECT_EQ(reopen().imported_keys("Acme").size(), 1u);

  for (const std::string& text : {whole, std::string(), std::string("  \n")}) {
    for (const auto& copy : damaged_copies(tmp_.path())) std::filesystem::remove(copy);
    write_file(text);
    Store& s = reopen();
    EXPECT_TRUE(s.set_tally_port(9002));
    EXPECT_TRUE(damaged_copies(tmp_.path()).empty()) << "whole or empty: nothing to keep aside";
    EXPECT_EQ(s.damage_notice(), "");
  }
}

TEST_F(StoreFile, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
  Store& s = store();
  EXPECT_TRUE(s.set_tally_exe("C:\\bad\xff.exe"));
  EXPECT_TRUE(s.set_company("lone \xed\xa0\x80 surrogate"));
  EXPECT_EQ(s.save_error(), "");
  EXPECT_NE(file_text().find("\"C:\\\\bad\\ufffd.exe\""), std::string::npos) << file_text();
  EXPECT_NE(file_text().find("\"lone \\ufffd surrogate\""), std::string::npos) << file_text();
  Store& again = reopen();
  EXPECT_EQ(again.tally_exe(), "C:\\bad\xef\xbf\xbd.exe");
}

TEST_F(StoreFile, AValueJsonCannotCarryFailsTheSaveWithItsOwnMessage) {
  Store& s = store();
  EXPECT_TRUE(s.set_company("Acme"));
  struct Case {
    std::function<void()> change;
    std::string message;
  } cases[] = {
      {[&] { EXPECT_FALSE(s.set_config(Json{{"n", std::nan("")}})); }, "NaN or an infinity cannot be written as JSON"},
  };
  for (const auto& c : cases) {
    (void)file_text();  // compacted: the change below goes to state.json whole
    const std::string before = testing::read_text(file());
    c.change();
    EXPECT_EQ(s.save_error(), file().string() + " \xe2\x80\x94 " + c.message);
    EXPECT_EQ(testing::read_text(file()), before);
    EXPECT_FALSE(std::filesystem::exists(temp_file()));
    EXPECT_FALSE(s.set_tally_exe("tally.exe")) << "the value stays in memory until it changes";
    EXPECT_TRUE(s.set_config(Json::object()));
    EXPECT_EQ(s.save_error(), "");
  }
}

}  // namespace
}  // namespace ov::app
