#include "pipeline/dedupe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/dedupe_context.h"

namespace ov::pipeline {
namespace {

using voucher::Transaction;

Transaction row(int index, std::string date, double amount, std::string narration, bool valid = true) {
  Transaction t;
  t.index = index;
  if (!date.empty()) t.date = std::move(date);
  t.amount = amount;
  t.narration = std::move(narration);
  t.valid = valid;
  if (valid) t.is_debit = true;
  return t;
}

std::vector<int> indexes(const std::vector<Transaction>& rows) {
  std::vector<int> out;
  for (const auto& r : rows) out.push_back(r.index);
  return out;
}

TEST(NarrationCore, KeepsOnlyLowerCaseLettersAndDigitsAsWords) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"NEFT/ACME-TRADERS 991\n", "neft acme traders 991"},
      {"neft acme traders 991", "neft acme traders 991"},
      {"  --A__B--  ", "a b"},
      {"CAF\xc3\x89 Noir", "caf noir"},  // a non-ASCII letter only separates
      {"\xe2\x82\xb9" "500", "500"},
      {"", ""},
      {"/// ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(narration_core(c.in), c.out) << c.in;
}

TEST(MakeKey, AmountWithTwoDecimalsRoundedHalfAwayFromZero) {
  struct Case {
    double amount;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, "1234.50"}, {1234.50, "1234.50"}, {1234.567, "1234.57"}, {0.0, "0.00"},
      {0.125, "0.13"},     {0.375, "0.38"},      {2.675, "2.68"},       {1e6, "1000000.00"},
      {99999999999.995, "100000000000.00"},  // as written, though the nearest double lies below the tie
  };
  for (const auto& c : cases) EXPECT_EQ(make_key("20240115", c.amount, "x").amount, c.text) << c.amount;
}

TEST(MakeKey, FingerprintJoinsTheThreeParts) {
  EXPECT_EQ(fingerprint({"20240115", "1234.50", "neft acme"}), "20240115|1234.50|neft acme");
  EXPECT_EQ(fingerprint(make_key("20240115", 1234.5, "NEFT/ACME-TRADERS 991\n")),
            "20240115|1234.50|neft acme traders 991");
  EXPECT_EQ(make_key("20240115", 1234.5, "NEFT/ACME"), make_key("20240115", 1234.50, "neft acme"));
  EXPECT_NE(make_key("20240115", 1234.5, "neft acme"), make_key("20240116", 1234.5, "neft acme"));
  EXPECT_NE(make_key("20240115", 1234.5, "neft acme"), make_key("20240115", 1234.51, "neft acme"));
  EXPECT_EQ(row_key(row(0, "", 5, "A")), make_key("", 5, "a"));
}

TEST(DaybookKeys, MissingPartsCountAsEmpty) {
  std::vector<tally::DaybookEntry> vouchers = {
      {"20240115", "NEFT/ACME 991", 1234.5}, {"", "", 0.0}, {"20240115", "neft acme 991", 1234.5}};
  KeySet keys = daybook_keys(vouchers);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys.contains(make_key("20240115", 1234.50, "neft acme 991")));
  EXPECT_TRUE(keys.contains(DuplicateKey{"", "0.00", ""}));
}

TEST(SplitNewAndDuplicate, FirstOfIdenticalRowsIsNewAndInvalidRowsAreLeftOut) {
  std::vector<Transaction> rows = {
      row(0, "20240101", 10, "A"),      row(1, "20240102", 20, "B"),
      row(2, "20240101", 10.0, "a!"),   // same as row 0
      row(3, "", 0, "OPENING", false),  // invalid
      row(4, "20240103", 30, "C"),      // known already
      row(5, "20240101", 10, "A"),      // same as row 0 again
  };
  KeySet existing = {make_key("20240103", 30, "c")};
  NewAndDuplicate split = split_new_and_duplicate(rows, existing);
  EXPECT_EQ(indexes(split.new_rows), (std::vector<int>{0, 1}));
  EXPECT_EQ(indexes(split.duplicates), (std::vector<int>{2, 4, 5}));

  NewAndDuplicate without = split_new_and_duplicate(rows, {});
  EXPECT_EQ(indexes(without.new_rows), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(indexes(without.duplicates), (std::vector<int>{2, 5}));
}

TEST(DuplicateMarks, TallyThenLocalThenBatch) {
  std::vector<Transaction> rows = {
      row(0, "20240101", 10, "IN TALLY"), row(1, "20240101", 10, "in tally"),  // both in TallyPrime
      row(2, "20240102", 20, "SENT"),     row(3, "20240102", 20, "SENT"),      // both sent before
      row(4, "20240103", 30, "TWICE"),    row(5, "20240103", 30, "TWICE"),     // the second is a repeat
      row(6, "20240104", 40, "BOTH"),                                          // tally wins over local
      row(7, "", 0, "BAD", false),
  };
  KeySet daybook = {make_key("20240101", 10, "in tally"), make_key("20240104", 40, "both")};
  app::ImportedKeys local = {{"20240102|20.00|sent", "14-01-2024 10:30"}, {"20240104|40.00|both", "x"}};
  auto marks = duplicate_marks(rows, daybook, local);
  ASSERT_EQ(marks.size(), rows.size());
  const char* sources[] = {"tally", "tally", "local", "local", "", "batch", "tally", ""};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(marks[i].source, sources[i]) << i;
  EXPECT_EQ(marks[2].when, "14-01-2024 10:30");
  EXPECT_EQ(marks[6].when, "");
}

TEST(ImportKnownKeys, DaybookAndLocalOnlyWhenSkipping) {
  std::vector<Transaction> rows = {row(0, "20240102", 20, "SENT"), row(1, "20240103", 30, "NEW")};
  KeySet daybook = {make_key("20240101", 10, "in tally")};
  app::ImportedKeys local = {{"20240102|20.00|sent", "14-01-2024 10:30"}};
  KeySet skip = import_known_keys(rows, daybook, local, true);
  EXPECT_EQ(skip, (KeySet{make_key("20240101", 10, "in tally"), make_key("20240102", 20, "sent")}));
  EXPECT_TRUE(import_known_keys(rows, daybook, local, false).empty());
}

TEST(DateRange, EarliestAndLatestOfTheDatedRows) {
  EXPECT_FALSE(date_range({}));
  EXPECT_FALSE(date_range({row(0, "", 0, "", false)}));
  auto range = date_range({row(0, "20240105", 1, "a"), row(1, "20240101", 1, "b"), row(2, "", 0, "", false),
                            row(3, "20240103", 1, "c")});
  ASSERT_TRUE(range);
  EXPECT_EQ(range->from, "20240101");
  EXPECT_EQ(range->to, "20240105");
}

TEST(FmtDisplayDate, EightDigitsBecomeDayMonthYear) {
  EXPECT_EQ(fmt_display_date("20240115"), "15-01-2024");
  EXPECT_EQ(fmt_display_date(std::string("20241331")), "31-13-2024");  // shown as given, not checked
  EXPECT_EQ(fmt_display_date("2024-01-15"), "2024-01-15");
  EXPECT_EQ(fmt_display_date("2024011"), "2024011");
  EXPECT_EQ(fmt_display_date("2024-1-5"), "2024-1-5");
  EXPECT_EQ(fmt_display_date(""), "");
  EXPECT_EQ(fmt_display_date(std::nullopt), "");
  std::optional<std::string> stored = "20250331";
  EXPECT_EQ(fmt_display_date(stored), "31-03-2025");
}

}  // namespace
}  // namespace ov::pipeline
