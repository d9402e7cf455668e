#include <gtest/gtest.h>

#include "diagnosis/diagnose.h"

namespace ov::diagnosis {
namespace {

TEST(Issue, UnknownTakesTheDetailAsWhy) {
  Issue i = issue("UNKNOWN", {.detail = "Tally said: something odd"});
  EXPECT_EQ(i.code, "UNKNOWN");
  EXPECT_EQ(i.severity, "blocker");
  EXPECT_EQ(i.title, "Tally reported a problem");
  EXPECT_EQ(i.why, "Tally said: something odd");
  EXPECT_EQ(i.detail, "Tally said: something odd");
  EXPECT_EQ(i.steps, CATALOGUE.find("UNKNOWN")->steps);
  EXPECT_EQ(i.steps.size(), 3u);
}

TEST(Issue, PlaceholdersAreFilledOrShownAsEllipsis) {
  struct Case {
    IssueCode code;
    Params params;
    std::string title;
  };
  const Case cases[] = {
      {"PORT_MISMATCH", {{"found", 9001}, {"port", 9000}}, "Tally is listening on port 9001, not 9000"},
      {"PORT_MISMATCH", {{"found", 9001}}, "Tally is listening on port 9001, not 9000"},
      {"PORT_MISMATCH", {{"port", 9100}}, "Tally is listening on port \u2026, not 9100"},
      {"PORT_TAKEN", {{"port", 9000}}, "Port 9000 is taken by another program (\u2026)"},
      {"MULTIPLE_TALLY", {{"count", "several"}}, "several copies of TallyPrime are open"},
      {"LEDGER_MISSING", {{"ledger", "Cash {port}"}}, "Ledger \u201cCash {port}\u201d does not exist in Tally"},
      {"TALLY_REJECTED", {{"count", -1}}, "Vouchers Tally rejected: -1"},
  };
  for (const auto& c : cases) EXPECT_EQ(issue(c.code, {.params = c.params}).title, c.title) << c.code.name();
}

TEST(Issue, PortDefaultsTo9000AndDetailFillsItsPlaceholder) {
  EXPECT_EQ(issue("GATEWAY_OFF").steps.at(2), "Set \u201cTallyPrime is acting as\u201d to Both, and Port to 9000.");
  EXPECT_EQ(issue("DATE_BEFORE_BOOKS", {.params = {{"count", 2}}}).why,
            "The books of this company begin on \u2026. Tally won't accept vouchers dated earlier than that.");
  Issue rejected = issue("TALLY_REJECTED", {.params = {{"count", 2}, {"detail", "ignored"}}, .detail = "No ledger"});
  EXPECT_EQ(rejected.why, "Tally gave this reason: \u201cNo ledger\u201d.");
  EXPECT_EQ(issue("UNKNOWN").why, "");  // an empty detail is a value, not a missing one
}

TEST(Issue, RowsAreSortedWithoutRepeats) {
  EXPECT_EQ(issue("ZERO_AMOUNT", {.rows = {3, 1, 3}}).rows, (std::vector<int>{1, 3}));
  EXPECT_TRUE(issue("ZERO_AMOUNT").rows.empty());
}

TEST(Issue, JsonKeysInOrderAndActionOnlyWhenGiven) {
  Json untick = {{"type", "untick"}, {"rows", {4, 7}}, {"label", "Untick these rows"}};
  Json with_action = issue("DATE_BEFORE_BOOKS", {.params = {{"count", 2}}, .rows = {7, 4}, .action = untick}).to_json();
  std::vector<std::string> keys;
  for (const auto& [k, v] : with_action.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "severity", "title", "why", "steps", "detail", "rows", "action"}));
  EXPECT_EQ(with_action["action"], untick);
  EXPECT_EQ(with_action["rows"], Json({4, 7}));

  for (const Json& empty : {Json(nullptr), Json::object(), Json::array(), Json("")}) {
    Json plain = issue("NOTHING_LANDED", {.action = empty}).to_json();
    EXPECT_FALSE(plain.contains("action")) << empty.dump();
    EXPECT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain["steps"], Json::array());
    EXPECT_EQ(plain["rows"], Json::array());
  }
}

TEST(Issue, HasBlocker) {
  EXPECT_FALSE(has_blocker({}));
  std::vector<Issue> mild = {issue("MULTIPLE_TALLY"), issue("TEXT_CLEANED"), issue("UPDATE_AVAILABLE")};
  EXPECT_FALSE(has_blocker(mild));
  mild.push_back(issue("GATEWAY_OFF"));
  EXPECT_TRUE(has_blocker(mild));
}

}  // namespace
}  // namespace ov::diagnosis
