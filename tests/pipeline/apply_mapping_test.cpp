/*
 * Checks how the edits made in the grid change statement rows on their way to becoming vouchers.
 * Grid JSON goes through mapping_edits_from_json, which keys the edits by row index, and
 * apply_mapping then combines them with the rows, the known ledgers, a default ledger and the
 * parents of the voucher types. Where an edit gives no usable value, the row's own value or the
 * suggestion drawn from its narration stands. Most tests are tables of cases, with the case's name
 * or edit printed on failure.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pipeline/mapping.h"

namespace ov::pipeline {
namespace {

using voucher::Transaction;

// The raw date is the same whatever date is passed, so a test can tell the statement's own text
// from the date derived from it.
Transaction row(int index, std::string narration, bool is_debit, double amount = 100.0,
                std::string date = "20240115") {
  Transaction t;
  t.index = index;
  t.raw_date = "15-01-2024";
  t.date = std::move(date);
  t.narration = std::move(narration);
  t.amount = amount;
  t.is_debit = is_debit;
  t.valid = true;
  return t;
}

// Maps one row with one edit given as the grid's JSON and returns what came out.
std::optional<Transaction> mapped(const Transaction& source, const Json& edit, const VoucherTypeParents& parents = {},
                                  const std::vector<std::string>& known = {}) {
  // Edits find their row by its index written as text, not by its position in the list.
  Json grid = {{std::to_string(source.index), edit}};
  auto rows = apply_mapping({source}, mapping_edits_from_json(grid), KnownLedgers(known), "Suspense", parents);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// Only a JSON false excludes a row. Null, "no" and 0 are not booleans and leave it in, so of rows
// 2 to 5 only row 3 is lost.
TEST(ApplyMapping, IncludeFalseAloneDropsTheRow) {
  std::vector<Transaction> rows = {row(2, "A", true), row(3, "B", true), row(4, "C", true), row(5, "D", true)};
  Json grid = {{"3", {{"include", false}}},
               {"4", {{"include", nullptr}}},
               {"5", {{"include", "no"}}},
               {"2", {{"include", 0}}}};
  auto out = apply_mapping(rows, mapping_edits_from_json(grid));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].index, 2);
  EXPECT_EQ(out[1].index, 4);
  EXPECT_EQ(out[2].index, 5);
}

// An unusable value leaves the row's own in place, but an empty narration is a real edit and
// clears the text. An amount must end up above zero and finite: "0", "abc" and "1e999" keep 100.
// The sign is treated differently by type, as the number -5 is refused while the text "-5" is read
// as 5. The date fallback only rearranges the parts, so "31-13-2024" becomes 20241331 although
// there is no month 13.
TEST(ApplyMapping, EditsOfNarrationDateAndAmount) {
  const Transaction source = row(0, "HELLO", true, 100.0, "20240115");
  struct Case {
    const char* what;
    Json edit;
    std::string narration;
    std::optional<std::string> date;
    double amount;
  };
  const Case cases[] = {
      {"no edits", Json::object(), "HELLO", "20240115", 100.0},
      {"narration", {{"narration", "ATM WDL"}}, "ATM WDL", "20240115", 100.0},
      {"empty narration", {{"narration", ""}}, "", "20240115", 100.0},
      {"null narration", {{"narration", nullptr}}, "HELLO", "20240115", 100.0},
      {"number as narration", {{"narration", 42}}, "42", "20240115", 100.0},
      {"date", {{"date", "16/01/2024"}}, "HELLO", "20240116", 100.0},
      {"unreadable date", {{"date", "tomorrow"}}, "HELLO", "20240115", 100.0},
      {"date by the fallback", {{"date", "31-13-2024"}}, "HELLO", "20241331", 100.0},
      {"empty date", {{"date", ""}}, "HELLO", "20240115", 100.0},
      {"amount text", {{"amount", "1,234.50"}}, "HELLO", "20240115", 1234.5},
      {"amount number", {{"amount", 250}}, "HELLO", "20240115", 250.0},
      {"amount abc", {{"amount", "abc"}}, "HELLO", "20240115", 100.0},
      {"amount zero", {{"amount", "0"}}, "HELLO", "20240115", 100.0},
      {"amount empty", {{"amount", ""}}, "HELLO", "20240115", 100.0},
      {"amount null", {{"amount", nullptr}}, "HELLO", "20240115", 100.0},
      {"negative number", {{"amount", -5}}, "HELLO", "20240115", 100.0},
      {"minus in text", {{"amount", "-5"}}, "HELLO", "20240115", 5.0},
      {"too large", {{"amount", "1e999"}}, "HELLO", "20240115", 100.0},
  };
  for (const auto& c : cases) {
    auto out = mapped(source, c.edit);
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(out->narration, c.narration) << c.what;
    EXPECT_EQ(out->date, c.date) << c.what;
    EXPECT_DOUBLE_EQ(out->amount, c.amount) << c.what;
    // No edit touches the statement's own date text, not even one that changes the date.
    EXPECT_EQ(out->raw_date, "15-01-2024") << c.what;
  }
}

// An empty ledger means no choice and keeps the suggestion, while one of spaces alone counts as a
// choice that trims to nothing and takes the default ledger. Voucher types make no such
// difference: a blank one falls back to the suggested type.
TEST(ApplyMapping, LedgerAndTypeComeFromEditsElseTheSuggestion) {
  struct Case {
    const char* narration;
    Json edit;
    const char* ledger;
    const char* type;
  };
  const Case cases[] = {
      {"SMS CHG", Json::object(), "Bank Charges", "Payment"},
      {"SMS CHG", {{"ledger", "  Acme Traders "}}, "Acme Traders", "Payment"},
      {"SMS CHG", {{"ledger", "   "}}, "Suspense A/c", "Payment"},  // blank: the default ledger
      {"SMS CHG", {{"ledger", ""}}, "Bank Charges", "Payment"},
      {"SMS CHG", {{"voucherType", " Journal "}}, "Bank Charges", "Journal"},
      {"SMS CHG", {{"voucherType", "  "}}, "Bank Charges", "Payment"},  // blank: the suggested type
      {"ATM WDL", {{"narration", "HELLO"}}, "Suspense", "Payment"},     // suggestion of the edited text
  };
  for (const auto& c : cases) {
    Json grid = {{"0", c.edit}};
    // The default is named "Suspense A/c" so that it can be told from the "Suspense" which the
    // suggestion itself gives, as in the last case.
    auto out = apply_mapping({row(0, c.narration, true)}, mapping_edits_from_json(grid), KnownLedgers(),
                             "Suspense A/c");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ledger, c.ledger) << c.edit.dump();
    EXPECT_EQ(out[0].voucher_type, c.type) << c.edit.dump();
  }
}

// A type is first traced to its base through the parents. Payment forces money out and Receipt
// forces money in, whatever the statement said; the other bases keep the statement's direction. So
// a credit row given "Bank Payment", whose parent is Payment, comes out as a debit.
TEST(ApplyMapping, BaseVoucherTypeDecidesTheDirection) {
  const VoucherTypeParents parents = {{"Bank Payment", "Payment"}, {"Bank Receipt", "Receipt"},
                                      {"Payment", ""},             {"Petty Contra", "Contra"}};
  struct Case {
    const char* narration;
    bool statement_debit;
    const char* type;  // "" keeps the suggested type
    bool is_debit;
  };
  const Case cases[] = {
      {"HELLO", false, "Bank Payment", true},
      {"HELLO", true, "Bank Receipt", false},
      {"HELLO", false, "Payment", true},  // listed without a parent: its own base
      {"HELLO", true, "Receipt", false},  // not listed: its own base
      {"HELLO", true, "Contra", true},
      {"HELLO", false, "Petty Contra", false},
      {"HELLO", true, "Journal", true},
      {"HELLO", false, "Sales", false},
      {"CASHBACK CREDIT", true, "", false},  // the rule's fixed "Receipt" turns a debit into money in
      {"ATM WDL", false, "", false},         // "Contra" keeps the statement's direction
  };
  for (const auto& c : cases) {
    Json edit = Json::object();
    // The key is left out altogether for "", so that the type comes from the narration's
    // suggestion.
    if (*c.type) edit["voucherType"] = c.type;
    auto out = mapped(row(0, c.narration, c.statement_debit), edit, parents);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->is_debit, c.is_debit) << c.narration << " / " << c.type;
  }
}

// The indexes 7, 1, 4 are deliberately unsorted: output follows the input, not the index. A
// suggested ledger takes the spelling of the known list, so "Bank Charges" comes out as "BANK
// CHARGES", and a party named in the narration is matched whatever its letter case.
TEST(ApplyMapping, KeepsOrderAndUsesKnownLedgers) {
  std::vector<Transaction> rows = {row(7, "NEFT/ACME TRADERS/991", true), row(1, "SMS CHG", true),
                                   row(4, "HELLO", false)};
  auto out = apply_mapping(rows, {}, KnownLedgers({"Acme Traders", "BANK CHARGES", "Suspense"}));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].index, 7);
  EXPECT_EQ(out[0].ledger, "Acme Traders");
  EXPECT_EQ(out[1].ledger, "BANK CHARGES");
  EXPECT_EQ(out[2].ledger, "Suspense");
  EXPECT_EQ(out[2].voucher_type, "Receipt");
}

// The same narration on a debit row suggests "Bank Charges", so the reversed ledger here shows
// that a missing direction was read as a credit.
TEST(ApplyMapping, RowWithoutDirectionIsSuggestedAsMoneyIn) {
  Transaction t = row(0, "SMS CHG", true);
  t.is_debit.reset();
  auto out = apply_mapping({t}, {});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ledger, "Bank Charges Reversed");
  EXPECT_EQ(out[0].is_debit, false);  // set by the suggested "Receipt"
}

// A key must be a plain row number: letters, a leading zero, a minus sign or a value too large for
// an int discard the entry, and so does an edit that is not an object. Only rows 2 and 5 remain.
TEST(MappingEditsFromJson, IgnoresWhatDoesNotFit) {
  Json grid = {
      {"abc", {{"include", false}}},  {"03", {{"include", false}}},     {"-1", {{"include", false}}},
      {"99999999999", {{"include", false}}}, {"1", "not an object"}, {"2", {{"include", false}}},
      {"5", {{"ledger", 5}, {"voucherType", {1, 2}}, {"narration", true}, {"amount", " "}, {"extra", 1}}},
  };
  MappingEdits edits = mapping_edits_from_json(grid);
  EXPECT_EQ(edits.size(), 2u);
  ASSERT_TRUE(edits.count(2));
  EXPECT_FALSE(edits.at(2).include);
  ASSERT_TRUE(edits.count(5));
  const RowEdit& five = edits.at(5);
  EXPECT_TRUE(five.include);
  // A number is accepted as text, but an array or a boolean is treated as if the field had not
  // been sent. The unknown field "extra" does no harm.
  EXPECT_EQ(five.ledger, "5");
  EXPECT_EQ(five.voucher_type, "");
  EXPECT_EQ(five.narration, std::nullopt);
  EXPECT_EQ(five.amount, 0.0);  // a blank text reads as 0, which changes nothing

  // A grid that is not a JSON object gives no edits instead of an error.
  for (const Json& other : {Json(), Json::array({1}), Json("x"), Json(3)})
    EXPECT_TRUE(mapping_edits_from_json(other).empty()) << other.dump();
}

}  // namespace
}  // namespace ov::pipeline
