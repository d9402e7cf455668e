// State files that are damaged or hold members of the wrong type.
#include <gtest/gtest.h>

#include <functional>

#include "store_fixture.h"

namespace ov::app {
namespace {

using testing::voucher;

class StoreInput : public testing::StoreTest {};

const char* const kWhole =
    R"({"token": "", "user": {"id": 1}, "config": null, "company": "Acme", "tallyPort": 9001, )"
    R"("imported": {"Acme": {"f1": "01-01-2024 10:00", "f2": "01-01-2024 10:00", "f3": "01-01-2024 10:00"}}, )"
    R"("vouchers": {"Acme": [{"remoteId": "r1"}, {"remoteId": "r2"}]}})";

struct Case {
  const char* name;
  std::string text;
  std::function<void(Store&)> check;
};

void expect_defaults(Store& s) {
  EXPECT_EQ(s.token(), "");
  EXPECT_FALSE(s.user());
  EXPECT_EQ(s.company(), "");
  EXPECT_EQ(s.tally_port(), 0);
  EXPECT_TRUE(s.vouchers("").empty());
}

const Case kCases[] = {
    {"empty file", "", expect_defaults},
    {"not JSON", "this is not JSON {", expect_defaults},
    {"an array", R"([{"company": "Acme"}])", expect_defaults},
    {"a string", R"("company")", expect_defaults},
    {"deep nesting", std::string(100000, '['), expect_defaults},
    {"deep nesting in a member", R"({"company": "Acme", "x": )" + std::string(100000, '['),
     [](Store& s) { EXPECT_EQ(s.company(), "Acme"); }},
    {"cut inside the fingerprints", std::string(kWhole).substr(0, std::string(kWhole).find("\"f3\"") + 6),
     [](Store& s) {
       EXPECT_EQ(s.company(), "Acme");
       EXPECT_EQ(s.tally_port(), 9001);
       EXPECT_EQ(s.user(), (Json{{"id", 1}}));
       auto keys = s.imported_keys("Acme");
       EXPECT_EQ(keys.size(), 2u);
       EXPECT_TRUE(keys.count("f1") && keys.count("f2"));
     }},
    {"cut inside a voucher record", std::string(kWhole).substr(0, std::string(kWhole).find("\"r2\"") + 2),
     [](Store& s) {
       EXPECT_EQ(s.imported_keys("Acme").size(), 3u);
       ASSERT_EQ(s.vouchers("Acme").size(), 1u);
       EXPECT_EQ(s.vouchers("Acme")[0].remote_id, "r1");
     }},
    {"garbage after the object", std::string(kWhole) + " trailing",
     [](Store& s) { EXPECT_EQ(s.vouchers("Acme").size(), 2u); }},
    {"vouchers a string", R"({"company": "Acme", "vouchers": "abc"})",
     [](Store& s) {
       EXPECT_EQ(s.company(), "Acme");
       EXPECT_TRUE(s.vouchers("Acme").empty());
     }},
    {"company maps that are lists", R"({"imported": ["f1"], "pending": [{"remoteId": "p"}], "vouchers": [1]})",
     [](Store& s) {
       EXPECT_TRUE(s.imported_keys("").empty());
       EXPECT_TRUE(s.pending_imports("").empty());
     }},
    {"a company's entries of the wrong type",
     R"({"imported": {"A": ["f1"], "B": {"f1": 5, "f2": "01-01-2024 10:00"}}, )"
     R"("vouchers": {"A": {"r1": {}}, "B": [7, "x", null, {"remoteId": "r1"}]}})",
     [](Store& s) {
       EXPECT_TRUE(s.imported_keys("A").empty());
       EXPECT_EQ(s.imported_keys("B"), (ImportedKeys{{"f2", "01-01-2024 10:00"}}));
       EXPECT_TRUE(s.vouchers("A").empty());
       ASSERT_EQ(s.vouchers("B").size(), 1u);
     }},
    {"a voucher record with a numeric narration",
     R"({"vouchers": {"A": [{"remoteId": "r1", "narration": 42, "amount": "12", "isDebit": "yes"}]}})",
     [](Store& s) {
       auto list = s.vouchers("A");
       ASSERT_EQ(list.size(), 1u);
       EXPECT_EQ(list[0].narration, "");
       EXPECT_EQ(list[0].amount, 0);
       EXPECT_FALSE(list[0].is_debit);
       EXPECT_EQ(s.update_vouchers("A", {{"r1", VoucherPatch{.narration = "Fixed"}}}).changed, 1);
       EXPECT_EQ(s.vouchers("A")[0].narration, "Fixed");
     }},
    {"a record without a text remote id",
     R"({"pending": {"A": [{"remoteId": 5}, {"fingerprint": "f"}]}})",
     [](Store& s) {
       EXPECT_EQ(s.pending_imports("A").size(), 2u);
       EXPECT_TRUE(s.clear_pending("A", {""}));
       EXPECT_TRUE(s.pending_imports("A").empty());
     }},
    {"scalars of the wrong type", R"({"token": 5, "user": "ana", "config": [1], "company": 7, "tallyExe": {}})",
     [](Store& s) {
       EXPECT_EQ(s.token(), "");
       EXPECT_FALSE(s.user());
       EXPECT_FALSE(s.config());
       EXPECT_EQ(s.company(), "");
       EXPECT_EQ(s.tally_exe(), "");
     }},
    {"invalid UTF-8 and lone surrogates in texts", "{\"company\": \"A\xff\\ud800B\\udc00\"}",
     [](Store& s) { EXPECT_EQ(s.company(), "A\xef\xbf\xbd\xef\xbf\xbd" "B\xef\xbf\xbd"); }},
    {"a number too large to carry", R"({"company": "Acme", "x": 1e999, "tallyPort": 9001})",
     [](Store& s) {
       EXPECT_EQ(s.company(), "Acme");
       EXPECT_EQ(s.tally_port(), 0);
     }},
    {"duplicate members, the last wins in the first place",
     R"({"company": "A", "imported": {"X": {"f1": "t1"}}, "company": "B", "imported": {"X": {"f2": "t2"}}})",
     [](Store& s) {
       EXPECT_EQ(s.company(), "B");
       EXPECT_EQ(s.imported_keys("X"), (ImportedKeys{{"f2", "t2"}}));
     }},
};

TEST_F(StoreInput, ADamagedFileKeepsWhatIsReadableAndTheNextSaveIsValid) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(c.text);
    Store& s = reopen();
    c.check(s);
    EXPECT_TRUE(s.record_vouchers("Z", {voucher("z1")}));
    EXPECT_EQ(s.save_error(), "");
    EXPECT_TRUE(nlohmann::json::accept(file_text())) << file_text();
    EXPECT_TRUE(nlohmann::json::parse(file_text()).is_object());
    std::string saved = file_text();
    EXPECT_TRUE(reopen().rewrite_file());
    EXPECT_EQ(file_text(), saved) << "a saved file reads back unchanged";
  }
}

TEST_F(StoreInput, TallyPortReadsAsAWholeNumber) {
  struct PortCase {
    const char* value;
    int port;
  } cases[] = {
      {"9001", 9001},   {"\"9001\"", 9001}, {"\" 9002 \"", 9002}, {"9003.0", 9003}, {"9004.7", 9004},
      {"\"abc\"", 0},   {"\"\"", 0},        {"null", 0},          {"true", 0},      {"\"90.5\"", 0},
      {"\"9001x\"", 0}, {"1e12", 0},        {"[9001]", 0},        {"-1", -1},
  };
  for (const auto& c : cases) {
    write_file(std::string(R"({"tallyPort": )") + c.value + "}");
    EXPECT_EQ(reopen().tally_port(), c.port) << c.value;
  }
}

}  // namespace
}  // namespace ov::app
