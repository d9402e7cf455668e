#include <gtest/gtest.h>

#include "books/statement_match.h"

namespace ov::books {
namespace {

struct RowSpec {
  std::string date;
  double amount;  // negative: money out of the account
  std::string narration = "NEFT TRANSFER";
  std::string reference = "";
};

struct LineSpec {
  std::string id;
  std::string date;
  double amount;  // negative: a payment
  std::string narration = "Paid";
  std::string cheque = "";
};

StatementRow row_of(const RowSpec& s, int index) {
  StatementRow r;
  r.index = index;
  r.valid = true;
  r.date = s.date;
  r.narration = s.narration;
  r.reference = s.reference;
  r.amount = std::abs(s.amount);
  r.is_debit = s.amount < 0;
  r.fingerprint = s.date + "|" + std::to_string(r.amount) + "|" + s.narration;
  return r;
}

tally::ReconLine line_of(const LineSpec& s) {
  tally::ReconLine l;
  l.remoteId = l.guid = s.id;
  l.date = s.date;
  l.narration = s.narration;
  l.bank = "Kaveri Bank";
  l.amount = -s.amount;  // TallyPrime's sign: positive out of the bank
  l.withdrawal = s.amount < 0 ? -s.amount : 0;
  l.deposit = s.amount > 0 ? s.amount : 0;
  l.instrumentNumber = s.cheque;
  return l;
}

struct Books {
  std::vector<StatementRow> rows;
  std::vector<tally::ReconLine> lines;
  std::unordered_map<std::string, std::string> sent;
  RejectedPairs rejected;

  Books(const std::vector<RowSpec>& r, const std::vector<LineSpec>& l) {
    for (const RowSpec& s : r) rows.push_back(row_of(s, int(rows.size())));
    for (const LineSpec& s : l) lines.push_back(line_of(s));
  }
  MatchResult match() const { return match_statement({&rows, &lines, &sent, &rejected}); }
};

// What became of row 0: "matched <line id>: <why>", "ambiguous <ids>" or "no line".
std::string fate_of_first_row(const Books& books) {
  const MatchResult m = books.match();
  for (const MatchedPair& p : m.matched)
    if (p.row == 0) return "matched " + books.lines[p.line].remoteId + ": " + p.why;
  for (const AmbiguousRow& a : m.ambiguous) {
    if (a.row != 0) continue;
    std::string ids;
    for (size_t l : a.lines) ids += " " + books.lines[l].remoteId;
    return "ambiguous" + ids;
  }
  return "no line";
}

TEST(StatementMatch, OneRowAgainstTheBooks) {
  struct Case {
    const char* what;
    RowSpec row;
    std::vector<LineSpec> lines;
    std::string fate;
  } cases[] = {
      {"a cheque clears days later", {"20240708", -29060, "CHQ PAID-MICR CTS-MU-BANSAL TRADING CO", "500302"},
       {{"A", "20240701", -29060, "Bansal Trading", "500302"}}, "matched A: cheque 500302"},
      {"a cheque still ties past the plain window",
       {"20240815", -29060, "CHQ PAID-MICR CTS-MU-BANSAL TRADING CO", "000500302"},
       {{"A", "20240701", -29060, "Bansal Trading", "500302"}}, "matched A: cheque 500302"},
      {"its number in the narration alone", {"20240703", -4500, "CHQ PAID 500311 KAPOOR"},
       {{"A", "20240701", -4500, "x", "500311"}}, "matched A: cheque 500311"},
      {"same amount, later", {"20240704", -1500}, {{"A", "20240701", -1500}}, "matched A: same amount, 3 days later"},
      {"same amount, the bank a day ahead", {"20240630", 1500}, {{"A", "20240701", 1500}},
       "matched A: same amount, 1 day earlier"},
      {"too late without a cheque", {"20240815", -1500}, {{"A", "20240701", -1500}}, "no line"},
      {"too early", {"20240625", -1500}, {{"A", "20240701", -1500}}, "no line"},
      {"the other direction", {"20240701", 1500}, {{"A", "20240701", -1500}}, "no line"},
      {"a paisa apart", {"20240701", -1500.01}, {{"A", "20240701", -1500}}, "no line"},
      {"two payments of one amount on one day", {"20240702", -2000},
       {{"A", "20240701", -2000}, {"B", "20240701", -2000}}, "ambiguous A B"},
      {"the nearer of two dates", {"20240702", -2000}, {{"A", "20240701", -2000}, {"B", "20240620", -2000}},
       "matched A: same amount, 1 day later"},
      {"a cheque number beats nearness", {"20240710", -2000, "CHQ PAID", "500400"},
       {{"A", "20240710", -2000}, {"B", "20240701", -2000, "x", "500400"}}, "matched B: cheque 500400"},
      {"a like narration beats nearness", {"20240705", -2000, "NEFT DR-ANIL YADAV-SALARY JUL"},
       {{"A", "20240705", -2000, "Rent for July"}, {"B", "20240703", -2000, "Salary Anil Yadav"}},
       "matched B: same amount, 2 days later, similar narration"},
      {"equal narrations leave it open", {"20240702", -2000, "SALARY"},
       {{"A", "20240701", -2000, "salary"}, {"B", "20240701", -2000, "Salary"}}, "ambiguous A B"},
  };
  for (const Case& c : cases) {
    const Books books({c.row}, c.lines);
    EXPECT_EQ(fate_of_first_row(books), c.fate) << c.what;
  }
}

TEST(StatementMatch, TwoSamePaymentsOnADayAreLeftToTheUserAndNotListedAsUnpresented) {
  const Books books({{"20240702", -2000}, {"20240702", -2000}, {"20240702", -118, "CHARGES"}},
                    {{"A", "20240701", -2000}, {"B", "20240701", -2000}, {"C", "20240701", -9999}});
  const MatchResult m = books.match();
  EXPECT_TRUE(m.matched.empty());
  ASSERT_EQ(m.ambiguous.size(), 2u);
  EXPECT_EQ(m.ambiguous[0].lines, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(m.ambiguous[0].why, "2 lines of this amount fit it equally");
  EXPECT_EQ(m.rows_without_line, (std::vector<size_t>{2})) << "the charge is the bank's alone";
  EXPECT_EQ(m.lines_without_row, (std::vector<size_t>{2})) << "the lines in doubt are not unpresented";
}

TEST(StatementMatch, OneLineOneRow) {
  // Two rows of one amount want one line: the nearer takes it, the other is the bank's alone.
  const Books books({{"20240705", -700}, {"20240701", -700}}, {{"A", "20240701", -700}});
  const MatchResult m = books.match();
  ASSERT_EQ(m.matched.size(), 1u);
  EXPECT_EQ(m.matched[0].row, 1u);
  EXPECT_EQ(m.rows_without_line, (std::vector<size_t>{0}));
  // Once the nearer row is paired, the freed line goes to the row left (a chain of best fits).
  const Books chain({{"20240701", -700}, {"20240703", -700}}, {{"A", "20240701", -700}, {"B", "20240706", -700}});
  EXPECT_EQ(chain.match().matched.size(), 2u);
}

TEST(StatementMatch, TheConnectorsOwnVoucherByItsRowsFingerprintComesFirst) {
  Books books({{"20240702", -2000, "UPI-PORTER"}}, {{"HAND", "20240702", -2000}, {"OVC-1", "20240701", -2000}});
  books.lines[1].guid = "some-guid";
  books.sent[books.rows[0].fingerprint] = "OVC-1";
  EXPECT_EQ(fate_of_first_row(books), "matched OVC-1: sent by the connector");
}

TEST(StatementMatch, ARejectedPairIsNotProposedAgain) {
  Books books({{"20240704", -1500}}, {{"A", "20240701", -1500}, {"B", "20240620", -1500}});
  books.rejected.insert({match_row_key(books.rows[0]), match_line_key(books.lines[0])});
  EXPECT_EQ(fate_of_first_row(books), "matched B: same amount, 14 days later");
  books.rejected.insert({match_row_key(books.rows[0]), match_line_key(books.lines[1])});
  EXPECT_EQ(fate_of_first_row(books), "no line");
}

TEST(StatementMatch, LinesClearedBeforeTheStatementAreNotInPlay) {
  Books books({{"20240710", -1500}, {"20240731", -50}}, {{"A", "20240701", -1500}, {"B", "20240601", -900}, {"C", "20240620", -40}});
  books.lines[0].bankersDate = "20240705";  // an earlier statement cleared it
  books.lines[0].reconciled = true;
  const MatchResult m = books.match();
  EXPECT_TRUE(m.matched.empty());
  EXPECT_EQ(m.lines_without_row, (std::vector<size_t>{1, 2})) << "older lines not yet through the bank stay listed";
}

}  // namespace
}  // namespace ov::books
