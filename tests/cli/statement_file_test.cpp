// Reading the statement and edits files a command is given: what the window would have sent,
// and a plain complaint for a file the command cannot use.
#include "cli/statement_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/temp_folder.h"

namespace ov::cli {
namespace {

using ::testing::HasSubstr;

class StatementFileTest : public ::testing::Test {
 protected:
  Options options(const std::string& statement, std::optional<std::string> edits = std::nullopt) {
    Options o;
    o.command = Command::check;
    o.statement = folder_.path() / "statement.json";
    app::testing::write_text(o.statement, statement);
    if (edits) {
      o.edits = folder_.path() / "edits.json";
      app::testing::write_text(*o.edits, *edits);
    }
    o.bank_ledger = "HDFC Bank";
    return o;
  }

  app::testing::TempFolder folder_;
};

const char* SMART = R"({"headers": ["Date", "Narration", "Withdrawal", "Deposit"],
                        "rows": [["02-05-2024", "NEFT ACME", "1200.00", null], ["03-05-2024", "UPI", 450, null]]})";

TEST_F(StatementFileTest, SmartDataAloneOrInsideABodyGivesTheSameRowsAndTheEdits) {
  const jobs::ImportInput alone = read_import_input(options(SMART, R"({"1": {"include": false, "ledger": "Zomato"}})"));
  const jobs::ImportInput inside = read_import_input(options(std::string(R"({"smartData": )") + SMART + "}"));
  ASSERT_EQ(alone.rows.size(), 2u);
  EXPECT_EQ(inside.rows.size(), 2u);
  EXPECT_TRUE(alone.rows[1].valid) << alone.rows[1].reason;
  ASSERT_EQ(alone.edits.count(1), 1u);
  EXPECT_FALSE(alone.edits.at(1).include);
  EXPECT_EQ(alone.edits.at(1).ledger, "Zomato");
  EXPECT_TRUE(inside.edits.empty());
  EXPECT_EQ(alone.bank_ledger, "HDFC Bank");
  EXPECT_EQ(alone.contra_ledger, "Suspense");
  EXPECT_EQ(alone.account_holder, "Account Holder");
}

TEST_F(StatementFileTest, AFileTheCommandCannotUseIsNamedWithWhatIsWrong) {
  struct Case {
    const char* name;
    const char* statement;
    std::optional<std::string> edits;
    const char* says;
  };
  const Case cases[] = {
      {"not JSON", "{headers:", std::nullopt, "is not JSON"},
      {"a list", "[1, 2]", std::nullopt, "the statement: not an object with headers and rows"},
      {"a number for a header", R"({"headers": ["Date", 5], "rows": []})", std::nullopt, "headers/1: not a text"},
      {"rows not a list", R"({"headers": [], "rows": {"0": []}})", std::nullopt, "rows: not a list"},
      {"a row not a list", R"({"headers": [], "rows": ["02-05-2024"]})", std::nullopt, "rows/0: not a list of cells"},
      {"edits not by row", SMART, "[]", "the edits: not an object keyed by row index"},
      {"a ledger that is a number", SMART, R"({"0": {"ledger": 5}})", "0/ledger: not a text"},
      {"include as text", SMART, R"({"0": {"include": "no"}})", "0/include: not true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_import_input(options(c.statement, c.edits));
      ADD_FAILURE() << "read";
    } catch (const UnusableFile& unusable) {
      EXPECT_THAT(unusable.what(), HasSubstr(c.says));
    }
  }
  Options missing = options(SMART);
  missing.statement = folder_.path() / "no-such.json";
  EXPECT_THROW(read_import_input(missing), UnusableFile);
}

}  // namespace
}  // namespace ov::cli
