/*
 * Pins how a bank statement, held as JSON header texts and rows of cells, becomes a list of dated
 * transactions with a positive amount and a direction. The first tests take single steps: headers
 * to column positions, the date order of the rows, a cell to text. Later ones pass whole
 * statements to normalize_transactions and compare the result row by row through expect_rows. An
 * amount comes from an amount cell or, failing that, from the change between two neighbouring
 * balances, where the date order settles which one is earlier. The last test feeds malformed input
 * and checks the invariants between a Transaction's fields.
 */
#include "voucher/normalize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov::voucher {
namespace {

// Lets the cases keep the spelling a bank prints while the matching functions receive lower-case
// headers to compare with their lower-case keywords.
std::vector<std::string> lower(std::initializer_list<const char*> headers) {
  std::vector<std::string> out;
  for (const char* h : headers) {
    std::string s = h;
    // std::tolower is undefined for negative values other than EOF, and a plain char holding a
    // non-ASCII byte can be negative, hence the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(s);
  }
  return out;
}

// The initializer_list does not own its strings; its backing array lives as long as the ColumnCase
// it was written into. The cases are therefore passed by reference and not copied out of the test
// that declares them. The expected positions are listed as date, narration, debit, credit,
// balance, reference, and a case that leaves out the last one expects the member's default.
struct ColumnCase {
  std::initializer_list<const char*> headers;
  StatementColumns expected;
};

void expect_columns(const ColumnCase& c) {
  const StatementColumns got = resolve_columns(lower(c.headers));
  // The cases run in a loop, so the joined headers, such as "Date|Narration|Dr|Cr|Bal|", are what
  // identifies the failing one in the output.
  std::string label;
  for (const char* h : c.headers) label += std::string(h) + "|";
  EXPECT_EQ(got.date, c.expected.date) << label;
  EXPECT_EQ(got.narration, c.expected.narration) << label;
  EXPECT_EQ(got.debit, c.expected.debit) << label;
  EXPECT_EQ(got.credit, c.expected.credit) << label;
  EXPECT_EQ(got.balance, c.expected.balance) << label;
  EXPECT_EQ(got.reference, c.expected.reference) << label;
}

// Position breaks ties but does not beat a better score: "Txn Date" and "Value Date" score the
// same, so index 0 wins, while a bare "Date" at index 1 beats "Transaction Date" at index 0.
// Headers without a known keyword, or no headers at all, fall back to positions 0 to 4. In
// "Reference Narration" the narration field claims the column, so the reference stays -1.
TEST(ResolveColumns, ScoresKeywordsAndPrefersTheLeftmostOfEqualScores) {
  const ColumnCase cases[] = {
      {{"Txn Date", "Value Date", "Description", "Withdrawals", "Deposits", "Balance"}, {0, 2, 3, 4, 5}},
      {{"Value Date", "Txn Date", "Description", "Debit", "Credit", "Balance"}, {0, 2, 3, 4, 5}},
      {{"Transaction Date", "Date", "Particulars", "Debit", "Credit", "Balance"}, {1, 2, 3, 4, 5}},
      {{"Date", "Narration", "Dr", "Cr", "Bal"}, {0, 1, 2, 3, 4}},
      {{"A", "B", "C", "D", "E"}, {0, 1, 2, 3, 4}},
      {{}, {0, 1, 2, 3, 4}},
      // HDFC-like: cheque and value-date columns between the ones read.
      {{"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"},
       {0, 1, 4, 5, 6, 2}},
      // ICICI-like: the first date header wins the tie.
      {{"S No.", "Value Date", "Transaction Date", "Cheque Number", "Transaction Remarks", "Withdrawal Amount (INR )",
        "Deposit Amount (INR )", "Balance (INR )"},
       {1, 4, 5, 6, 7, 3}},
      // Axis-like short headers; the date keyword is found inside "Tran Date".
      {{"Tran Date", "CHQNO", "PARTICULARS", "DR", "CR", "BAL", "SOL"}, {0, 2, 3, 4, 5, 1}},
      // A reference column is only ever found by its header, never taken from another field.
      {{"Date", "Narration", "Withdrawal", "Deposit", "Balance", "UTR / Ref"}, {0, 1, 2, 3, 4, 5}},
      {{"Date", "Reference Narration", "Debit", "Credit", "Balance"}, {0, 1, 2, 3, 4, -1}},
      {{"Date", "Details", "Amount (Dr)", "Amount (Cr)", "Balance"}, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) expect_columns(c);
}

TEST(ResolveColumns, ShortKeywordsMatchOnlyWholeWords) {
  // "cr" inside "Description" and "dr" inside "Withdrawal" do not count as words.
  EXPECT_EQ(match_index(lower({"Description"}), std::vector<std::string_view>{"cr"}, {}), std::nullopt);
  // The letters "dr" do occur in "withdrawal", so a plain substring search would take a withdrawal
  // column for a Dr marker.
  EXPECT_EQ(match_index(lower({"Withdrawal"}), std::vector<std::string_view>{"dr"}, {}), std::nullopt);
  // Brackets end a word just as spaces do, which lets "Amount (Dr)" match at index 0.
  EXPECT_EQ(match_index(lower({"Amount (Dr)"}), std::vector<std::string_view>{"dr"}, {}), 0);
  // The fallback comes back unchanged even though 7 lies beyond the two headers; find_index does
  // not check it against their number.
  EXPECT_EQ(find_index(lower({"x", "y"}), std::vector<std::string_view>{"date"}, 7, {}), 7);
  // Only the first matching keyword scores: "withdrawal" (10) is never tried after "debit".
  EXPECT_EQ(
      match_index(lower({"Debit Withdrawal", "Withdrawal"}), std::vector<std::string_view>{"debit", "withdrawal"}, {}),
      1);
}

// A default position is dropped to -1 when another field already holds that column, since a
// balance read as a debit would produce a false payment. A default past the last header is kept:
// with three headers the credit column is still 3, so code reading the cells has to cope with a
// position beyond the end of a row.
TEST(ResolveColumns, DefaultsNeverReadAnotherFieldsColumn) {
  const ColumnCase cases[] = {
      // Balance-only statement: the debit default (2) is the balance column.
      {{"Date", "Narration", "Balance"}, {0, 1, -1, 3, 2}},
      // One amount column with Dr/Cr markers: the credit default (3) is the balance column.
      {{"Date", "Narration", "Amount", "Balance"}, {0, 1, 2, -1, 3}},
      // A separate Dr/Cr indicator column is taken for debits; credits then have no column.
      {{"Date", "Description", "Amount", "Dr/Cr", "Balance"}, {0, 1, 3, -1, 4}},
  };
  for (const auto& c : cases) expect_columns(c);
}

// Falls are weighed against rises, and equal neighbours count for neither side. Fewer than two
// dates form no pair, and one fall against one rise is a tie; both give false, so such a statement
// is treated as oldest first.
TEST(IsDescending, CountsNeighbouringPairs) {
  using V = std::vector<std::string>;
  EXPECT_FALSE(is_descending(V{}));
  EXPECT_FALSE(is_descending(V{"20240105"}));
  EXPECT_TRUE(is_descending(V{"20240105", "20240104", "20240104", "20240101"}));
  EXPECT_FALSE(is_descending(V{"20240101", "20240102", "20240102", "20240105"}));
  EXPECT_FALSE(is_descending(V{"20240105", "20240101", "20240103"}));  // one down, one up
  // Only the first twelve dates are read.
  V dates = {"20240112", "20240111", "20240110", "20240109", "20240108", "20240107",
             "20240106", "20240105", "20240104", "20240103", "20240102", "20240101"};
  // Adding k to 1000 keeps the strings eight characters long, from "20251000" to "20251019". They
  // add 20 rises to the 11 falls before them, so the result would turn false if the whole list
  // were read.
  for (int k = 0; k < 20; ++k) dates.push_back("2025" + std::to_string(1000 + k));
  EXPECT_TRUE(is_descending(dates));
}

// Scalars other than null come out as Python's str() would write them: True with a capital, a
// whole double with ".0", and an exponent from 1e16 upwards or below 0.0001. Null becomes empty
// text, so it reads as an empty cell. Lists and objects become compact JSON. The largest uint64_t
// guards against a detour through a signed integer or a double, which would change its digits.
TEST(CellText, WritesEveryJsonTypeAsText) {
  const std::pair<ov::Json, const char*> cases[] = {
      {ov::Json("15/01/2024"), "15/01/2024"},
      {ov::Json(nullptr), ""},
      {ov::Json(true), "True"},
      {ov::Json(false), "False"},
      {ov::Json(1234), "1234"},
      {ov::Json(-7), "-7"},
      {ov::Json(uint64_t{18446744073709551615u}), "18446744073709551615"},
      {ov::Json(1234.5), "1234.5"},
      {ov::Json(1234.0), "1234.0"},
      {ov::Json(0.1), "0.1"},
      {ov::Json(1e15), "1000000000000000.0"},
      {ov::Json(1e16), "1e+16"},
      {ov::Json(1.5e-5), "1.5e-05"},
      {ov::Json(0.0001), "0.0001"},
      {ov::Json(-0.0), "-0.0"},
      {ov::Json(std::numeric_limits<double>::infinity()), "inf"},
      {ov::Json::array({1, "a"}), "[1,\"a\"]"},
      {ov::Json::object({{"k", nullptr}}), "{\"k\":null}"},
  };
  for (const auto& [cell, expected] : cases) EXPECT_EQ(cell_text(cell), expected) << cell.dump();
}

// --- whole statements --------------------------------------------------------------------

struct Expect {
  bool valid;
  double amount;
  // Empty for an invalid row, so a direction is never reported for a row that has no amount.
  std::optional<bool> is_debit;
  // True when the amount was worked out from the balance change instead of being read from an
  // amount cell.
  bool derived = false;
  // Compared as exact text, so rewording a message in the normalizer means changing it here too. A
  // valid row expects an empty reason.
  std::string reason = "";
};

// Typed as optional so that the tables can state a direction or its absence in the same column.
// Money leaving the account is a debit.
constexpr std::optional<bool> kOut = true;
constexpr std::optional<bool> kIn = false;
constexpr std::optional<bool> kNone = std::nullopt;

// The size check comes first and stops this helper, because the loop indexes got by the length of
// want.
void expect_rows(const std::vector<Transaction>& got, const std::vector<Expect>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // Rows that cannot be used are kept and marked invalid, so a transaction's index is also its
    // position in the statement's rows.
    EXPECT_EQ(got[i].index, int(i));
    EXPECT_EQ(got[i].valid, want[i].valid);
    EXPECT_DOUBLE_EQ(got[i].amount, want[i].amount);
    EXPECT_EQ(got[i].is_debit, want[i].is_debit);
    EXPECT_EQ(got[i].derived, want[i].derived);
    EXPECT_EQ(got[i].reason, want[i].reason);
    // A row refused for its amount may still carry a good date, so the date of an invalid row is
    // left to the individual tests.
    if (want[i].valid) {
      EXPECT_TRUE(got[i].date.has_value());
    }
  }
}

TEST(Normalize, OldestFirstWithSeparateColumnsAndAnOpeningBalanceRow) {
  // The opening and closing lines have text where the date belongs. That keeps the closing totals
  // of 500.00 and 2,000.00 from being booked as a transaction. "INT CREDIT" has no amount, but its
  // balance rises from 12,000.00 to 12,010.25, giving 10.25 in. "BOTH" fills both columns and the
  // debit of 100 is taken, which agrees with the fall from 12,010.25 to 11,910.25.
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Txn Date", "Value Date", "Description", "Ref No./Cheque No.", "Debit", "Credit", "Balance"],
    "rows": [
      ["Opening Balance", "", "", "", "", "", "10,500.00"],
      ["01 Apr 2024", "01 Apr 2024", "NEFT-ACME", "N1234", "", "2,000.00", "12,500.00"],
      ["02 Apr 2024", "02 Apr 2024", "ATM WDL", "", "500.00", "", "12,000.00"],
      ["03 Apr 2024", "03 Apr 2024", "INT CREDIT", "", "", "", "12,010.25"],
      ["04 Apr 2024", "04 Apr 2024", "NO CHANGE", "", "", "", "12,010.25"],
      ["05 Apr 2024", "05 Apr 2024", "BOTH", "", "100", "200", "11,910.25"],
      ["Closing Balance", "", "", "", "500.00", "2,000.00", "11,910.25"]
    ]})");
  const auto rows = normalize_transactions(smart);
  expect_rows(rows, {
                        {false, 0, kNone, false, "unparseable date 'Opening Balance'"},
                        {true, 2000, kIn},
                        {true, 500, kOut},
                        {true, 10.25, kIn, true},
                        {false, 0, kNone, false, "no amount and balance did not change"},
                        {true, 100, kOut},
                        {false, 0, kNone, false, "unparseable date 'Closing Balance'"},
                    });
  EXPECT_EQ(rows[1].date, "20240401");
  EXPECT_EQ(rows[1].raw_date, "01 Apr 2024");
  EXPECT_EQ(rows[1].narration, "NEFT-ACME");
}

// TallyPrime refuses a voucher dated on a day that does not exist, and the rest of its batch
// with it; such a row is invalid here, with the reason the grid shows, and the others go.
TEST(Normalize, ADateThatIsNoCalendarDayMakesTheRowInvalid) {
  // The dates are read day first, and a two-digit year such as 24 means 2024. A time after the
  // date is ignored, but the day must still exist: 29 February passes in 2024 and fails in 2023.
  // The headers name no balance column, so nothing can be derived here.
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Narration", "Debit", "Credit"],
    "rows": [["30/09/24", "A", "10", ""], ["31/09/24", "B", "20", ""], ["31/02/2024 10:15", "C", "30", ""],
             ["29/02/2023 09:00", "D", "40", ""], ["29/02/2024 09:00", "E", "50", ""], ["1/10/24", "F", "60", ""]]})");
  const auto rows = normalize_transactions(smart);
  expect_rows(rows, {
                        {true, 10, kOut},
                        {false, 0, kNone, false, "unparseable date '31/09/24'"},
                        {false, 0, kNone, false, "unparseable date '31/02/2024 10:15'"},
                        {false, 0, kNone, false, "unparseable date '29/02/2023 09:00'"},
                        {true, 50, kOut},
                        {true, 60, kOut},
                    });
  EXPECT_EQ(rows[4].date, "20240229");
  // A refused date is left empty, not moved to a nearby day; the reason quotes the text that was
  // in the cell.
  EXPECT_FALSE(rows[1].date.has_value());
}

// The order matters for the sign and not just for the size. "SMS CHG" at 10,250 is 250 below the
// older row under it, so money went out; measured against the 10,000 above it, the same 250 would
// look like money coming in. The last row has no older row to compare with and stays without an
// amount.
TEST(Normalize, NewestFirstDerivesFromTheRowBelow) {
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"],
    "rows": [
      ["05/04/24", "UPI/PAYTM", "", "05/04/24", "250.00", "", "10,000.00"],
      ["04/04/24", "SMS CHG", "", "04/04/24", "", "", "10,250.00"],
      ["03/04/24", "SALARY", "", "03/04/24", "", "", "10,500.00"],
      ["02/04/24", "CASH DEP", "", "02/04/24", "", "5,000.00", "10,000.00"],
      ["01/04/24", "LAST ROW", "", "01/04/24", "", "", "5,000.00"]
    ]})");
  expect_rows(normalize_transactions(smart), {
                                                 {true, 250, kOut},
                                                 {true, 250, kOut, true},  // 10,500 -> 10,250
                                                 {true, 500, kIn, true},   // 10,000 -> 10,500
                                                 {true, 5000, kIn},
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                             });
}

TEST(Normalize, FirstRowOfAnOldestFirstStatementHasNoPreviousBalance) {
  // Row B falls from 100 to 70, which gives 30 out. Row C has no balance, so D is not derived
  // either: the step from 70 to 90 would span two rows, and nothing tells how much of it belongs
  // to D.
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Narration", "Debit", "Credit", "Balance"],
    "rows": [["01-04-2024", "A", "", "", "100"], ["02-04-2024", "B", "", "", "70"],
             ["03-04-2024", "C", "", "", ""], ["04-04-2024", "D", "", "", "90"]]})");
  expect_rows(normalize_transactions(smart), {
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                                 {true, 30, kOut, true},
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                             });
}

// The amount column serves as the debit column, so a "Cr" marker in the cell has to turn the row
// into money in. On balances, Dr counts as negative: -517.70 to -617.70 is 100 out, and -617.70 to
// -117.70 is 500 in. For "CHARGES", plain double subtraction of 3,482.30 from 3,500 gives about
// 17.6999999999998, too far off for EXPECT_DOUBLE_EQ, so a derived amount has to come out rounded.
TEST(Normalize, OneAmountColumnWithDrCrMarkers) {
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Narration", "Amount", "Balance"],
    "rows": [
      ["01/04/2024", "OPENING", "", "1,000.00 Cr"],
      ["02/04/2024", "NEFT IN", "5,000.00 Cr", "6,000.00 Cr"],
      ["03/04/2024", "CHQ 0012 PAID", "2,500.00 Dr", "3,500.00 Cr"],
      ["04/04/2024", "CHARGES", "", "3,482.30 Cr"],
      ["05/04/2024", "OVERDRAWN", "4,000.00 DR", "517.70 Dr"],
      ["06/04/2024", "MORE OVERDRAWN", "", "617.70 Dr"],
      ["07/04/2024", "DEPOSIT", "", "117.70 Dr"]
    ]})");
  expect_rows(normalize_transactions(smart), {
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                                 {true, 5000, kIn},
                                                 {true, 2500, kOut},
                                                 {true, 17.70, kOut, true},
                                                 {true, 4000, kOut},
                                                 {true, 100, kOut, true},  // a Dr balance is overdrawn
                                                 {true, 500, kIn, true},
                                             });
}

// The debit column resolves to "Dr/Cr", whose cells hold no number, and "Amount" is not read. The
// results therefore count as derived: 1,000 to 700 gives 300 out, and 700 to 750 gives 50 in.
TEST(Normalize, IndicatorColumnLeavesTheRunningBalanceToDecide) {
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Description", "Amount", "Dr/Cr", "Balance"],
    "rows": [["01/04/2024", "OPENING", "", "", "1,000.00"], ["02/04/2024", "UPI OUT", "300.00", "DR", "700.00"],
             ["03/04/2024", "UPI IN", "50.00", "CR", "750.00"]]})");
  expect_rows(normalize_transactions(smart), {
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                                 {true, 300, kOut, true},
                                                 {true, 50, kIn, true},
                                             });
}

// A balance may cross zero: 1,000.00 to -250.50 is 1,250.50 out. The closing 0.00 is a real
// balance and not a missing one, so the last row still yields 250.50 in.
TEST(Normalize, BalanceOnlyStatement) {
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Particulars", "Balance"],
    "rows": [["2024-04-01", "B/F", "1,000.00"], ["2024-04-02", "POS/ACME", "-250.50"],
             ["2024-04-03", "REFUND", "0.00"]]})");
  expect_rows(normalize_transactions(smart), {
                                                 {false, 0, kNone, false, "no debit or credit amount"},
                                                 {true, 1250.50, kOut, true},
                                                 {true, 250.50, kIn, true},
                                             });
}

// JSON numbers and nulls work like their text forms. The -40 under DR becomes 40 out, because the
// column sets the direction and the sign is dropped. The 0 under CR does not count as an amount.
TEST(Normalize, AxisLikeLayoutWithNumbersAsCells) {
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Tran Date", "CHQNO", "PARTICULARS", "DR", "CR", "BAL", "SOL"],
    "rows": [["15-01-2024", null, "IMPS/P2A/991", 1500.75, null, 20000, 1234],
             ["16-01-2024", 123456, "CLG/ACME", null, 250, 20250, 1234],
             ["17-01-2024", null, "REVERSAL", -40, 0, 20290.0, 1234]]})");
  const auto rows = normalize_transactions(smart);
  expect_rows(rows, {{true, 1500.75, kOut}, {true, 250, kIn}, {true, 40, kOut}});
  EXPECT_EQ(rows[0].narration, "IMPS/P2A/991");
}

// Without headers the positions 0 to 4 apply. A cell missing from a short row reads as empty, and
// a row that is null or has no cells still takes its place in the result, with an empty date in
// its reason. The number 5 becomes the narration "5".
TEST(Normalize, HeaderlessRowsUseTheDefaultColumnsAndShortRows) {
  const ov::Json smart = ov::Json::parse(R"({
    "rows": [["15/01/2024", "A", "10"], ["15/01/2024"], null, [], ["15/01/2024", 5, "", "7", "1"]]})");
  const auto rows = normalize_transactions(smart);
  expect_rows(rows, {
                        {true, 10, kOut},
                        {false, 0, kNone, false, "no debit or credit amount"},
                        {false, 0, kNone, false, "unparseable date ''"},
                        {false, 0, kNone, false, "unparseable date ''"},
                        {true, 7, kIn},
                    });
  EXPECT_EQ(rows[4].narration, "5");
}

// Surrounding spaces and the line break stay in the narration and in the raw date, although the
// date itself still parses with its leading spaces and its time. Line breaks are dealt with later,
// when the voucher generator writes the narration.
TEST(Normalize, NarrationIsKeptAsWrittenAndDateFallbackApplies) {
  const ov::Json smart = ov::Json::parse(R"({
    "headers": ["Date", "Narration", "Debit", "Credit", "Balance"],
    "rows": [["  28/02/2024 10:15", "  UPI/ACME  \n", "1", "", ""]]})");
  const auto rows = normalize_transactions(smart);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].date, "20240228");
  EXPECT_EQ(rows[0].raw_date, "  28/02/2024 10:15");
  EXPECT_EQ(rows[0].narration, "  UPI/ACME  \n");
}

// --- bad input ---------------------------------------------------------------------------

TEST(Normalize, NeverFailsOnOddInput) {
  // Made of digits alone, so it looks like a number but is far beyond the range of a double.
  const std::string long_text(200000, '9');
  const std::string invalid_utf8 = "\xff\xfe\xc3(\xe2\x82";
  const std::string lone_surrogate = "\xed\xa0\x80 NEFT \xed\xbf\xbf";
  // The invalid bytes also appear deep inside a list, so they are met while a cell is being
  // written as JSON and not just as a plain string.
  const ov::Json cells[] = {nullptr,
                            true,
                            false,
                            0,
                            -1,
                            uint64_t{18446744073709551615u},
                            1e308,
                            -1e308,
                            std::numeric_limits<double>::infinity(),
                            std::nan(""),
                            "",
                            long_text,
                            invalid_utf8,
                            lone_surrogate,
                            ov::Json::array({1, ov::Json::array({2, ov::Json::object({{"a", invalid_utf8}})})}),
                            ov::Json::object({{"x", 1}}),
                            ov::Json::binary({1, 2, 3})};
  ov::Json rows = ov::Json::array();
  for (const ov::Json& a : cells) {
    for (const ov::Json& b : cells) rows.push_back(ov::Json::array({a, b, a, b, a}));
    // A row with an unusable date is refused for the date, so this good one is needed for the odd
    // values to be judged as amounts and balances.
    rows.push_back(ov::Json::array({"15/01/2024", a, a, a, a}));
    rows.push_back(a);  // a row that is not a list
  }
  // The first two shapes have a usable list of rows under odd headers. The others have rows of the
  // wrong type or no object at the top, and have to give an empty result.
  const ov::Json shapes[] = {
      ov::Json::object({{"headers", ov::Json::array({1, nullptr, true, invalid_utf8, "Debit"})}, {"rows", rows}}),
      ov::Json::object({{"headers", "Date"}, {"rows", rows}}),
      ov::Json::object({{"rows", ov::Json::object({{"0", rows}})}}),
      ov::Json(nullptr),
      ov::Json::array({rows}),
      ov::Json("rows"),
  };
  for (const ov::Json& smart : shapes) {
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its own,
    // and the rows are needed afterwards.
    std::vector<Transaction> out;
    ASSERT_NO_THROW(out = normalize_transactions(smart));
    // The conditions must stay in this order: the key is looked up only once smart is known to be
    // an object that contains it.
    const std::size_t expected =
        smart.is_object() && smart.contains("rows") && smart["rows"].is_array() ? smart["rows"].size() : 0;
    ASSERT_EQ(out.size(), expected);
    for (const Transaction& t : out) {
      // Validity, an empty reason and a known direction go together, so a caller may test valid
      // alone before using is_debit.
      EXPECT_EQ(t.valid, t.reason.empty());
      EXPECT_EQ(t.valid, t.is_debit.has_value());
      if (t.valid) {
        // The input includes infinity, NaN and values near the limit of a double, none of which
        // may reach a valid row as an infinite or undefined amount.
        EXPECT_TRUE(std::isfinite(t.amount) && t.amount > 0) << t.index;
      } else {
        EXPECT_EQ(t.amount, 0.0);
      }
    }
  }
}

}  // namespace
}  // namespace ov::voucher
