#include "voucher/field_parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov::voucher {
namespace {

struct DateCase {
  const char* text;
  std::optional<std::string> expected;
};

TEST(ParseDate, ReadsEveryLayoutInOrder) {
  const DateCase cases[] = {
      {"15-01-2024", "20240115"},
      {"15/01/2024", "20240115"},
      {"15.01.2024", "20240115"},
      {"15-01-24", "20240115"},
      {"15/01/24", "20240115"},
      {"15.01.24", "20240115"},
      {"2024-01-15", "20240115"},
      {"2024/01/15", "20240115"},
      {"15 Jan 2024", "20240115"},
      {"15 January 2024", "20240115"},
      {"15-JAN-2024", "20240115"},
      {"15-january-2024", "20240115"},
      {"15 Jan 24", "20240115"},
      {"15 JANUARY 24", "20240115"},
      {"01/15/2024", "20240115"},
      {"01-15-2024", "20240115"},
      {"Jan 15, 2024", "20240115"},
      {"January 15, 2024", "20240115"},
      {"5-6-2024", "20240605"},
      {"05/06/2024", "20240605"},
      {"  15 Jan 2024\t", "20240115"},
      {"15   Sep \t 2023", "20230915"},
      {"15\u00A0Jan\u00A02024", "20240115"},  // no-break spaces, as PDFs write them
      {"29/02/2024", "20240229"},
      {"1 May 2024", "20240501"},
      {"May 1, 2024", "20240501"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date(c.text), c.expected) << c.text;
}

TEST(ParseDate, TwoDigitYearsPivotDifferentlyInLayoutsAndFallback) {
  const DateCase cases[] = {
      {"01-01-55", "20550101"},  // layout: 00-68 are 2000-2068
      {"01-01-68", "20680101"},
      {"01-01-69", "19690101"},
      {"on 01-01-55 at noon", "19550101"},  // fallback: below 50 is 20xx, else 19xx
      {"on 01-01-49 at noon", "20490101"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date(c.text), c.expected) << c.text;
}

TEST(ParseDate, FallbackTakesTheLeftmostGroupWithoutCalendarCheck) {
  const DateCase cases[] = {
      {"31/02/2024", "20240231"},
      {"31/02/2024 10:15", "20240231"},
      {"31-13-2024", "20241331"},
      {"Txn 5/6/2024 ref 7/8/2023", "20240605"},
      {"123/04/2024", "20240423"},       // the group starts where it can
      {"1/2/123", "1230201"},            // three-digit year used unchanged
      {"15.01.20245", "20240115"},       // the year takes four digits at most
      {"2024-01-15 10:30", "20240115"},  // a year-first date with a time
      {"2024/1/5T10:30:00", "20240105"},
      {"2024-02-30 10:30", "20300224"},  // not a real year-first date: read day-first
      {"12024-01-15 x", "20150124"},     // five digits are no year
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date(c.text), c.expected) << c.text;
}

TEST(ParseDate, GivesNoneWithoutADate) {
  const char* cases[] = {"",     "   ",   "yesterday", "Opening Balance", "15 Janu 2024", "32 Jan 2024x",
                         "2024", "15-01", "00/00/",    "\xff\xfe"};
  for (const char* c : cases) EXPECT_EQ(parse_date(c), std::nullopt) << c;
}

TEST(ParseDate, RealCalendarDatesOnlyInTheLayouts) {
  // 30 Feb fails every layout; the fallback then reads it without a check.
  EXPECT_EQ(parse_date("30 Feb 2024"), std::nullopt);
  EXPECT_EQ(parse_date("29 Feb 2023"), std::nullopt);
  EXPECT_EQ(parse_date("29 Feb 2000"), "20000229");
  EXPECT_EQ(parse_date("29 Feb 1900"), std::nullopt);
  EXPECT_EQ(parse_date("00-01-2024"), "20240100");  // no layout takes day 0; the fallback does
}

struct AmountCase {
  const char* text;
  double expected;
};

TEST(ParseAmount, ReadsStatementTexts) {
  const AmountCase cases[] = {
      {"\u20B91,234.50 Cr", 1234.5},
      {"Rs. 99", 99},
      {"Rs 99", 99},
      {"$5", 5},
      {"-250", 250},
      {"+250", 250},
      {"1,00,000.00 Dr", 100000},
      {"500.00DR", 500},
      {"12.5CR", 12.5},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1.234,50", 1.2345},
      {" 42 ", 42},
      {"(500.00)", 500},  // the accountant's way of writing -500.00
      {"( 1,250.50 )", 1250.5},
      {"\u20B9(75)", 75},
      {"(-5)", 0},
      {"()", 0},
      {"(500.00", 0},
      {"500-", 0},
      {"-", 0},
      {"NaN", 0},
      {"nan", 0},
      {"inf", 0},
      {"Infinity", 0},
      {"1e999", 0},  // an infinite amount could never be booked
      {"abc", 0},
      {"", 0},
      {"500 dr", 0},  // markers only in the letter cases the bank writes
      {"500 dR", 0},
      {"1 234", 0},
      {"1_000", 0},
      {"0x10", 0},
      {"--5", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(parse_amount(c.text), c.expected) << c.text;
}

TEST(ParseAmount, TakesJsonNumbersAsTheyAre) {
  EXPECT_EQ(parse_amount(ov::Json(-250)), -250.0);
  EXPECT_EQ(parse_amount(ov::Json(12.75)), 12.75);
  EXPECT_EQ(parse_amount(ov::Json(uint64_t{18446744073709551615u})), 18446744073709551615.0);
  EXPECT_EQ(parse_amount(ov::Json(true)), 1.0);
  EXPECT_EQ(parse_amount(ov::Json(false)), 0.0);
  EXPECT_EQ(parse_amount(ov::Json(nullptr)), 0.0);
  EXPECT_EQ(parse_amount(ov::Json("Rs. 1,200")), 1200.0);
  EXPECT_EQ(parse_amount(ov::Json::array({5})), 0.0);
  EXPECT_EQ(parse_amount(ov::Json::object({{"a", 5}})), 0.0);
  EXPECT_EQ(parse_amount(ov::Json(std::numeric_limits<double>::infinity())), 0.0);
  EXPECT_EQ(parse_amount(ov::Json(std::nan(""))), 0.0);
}

TEST(TransactionType, DetectsTransferThenCheque) {
  const std::pair<const char*, const char*> cases[] = {
      {"UPI/123/ACME", "e-Fund Transfer"},
      {"CHQ DEP 00123", "Cheque"},
      {"NEFT CHQ RETURN", "e-Fund Transfer"},
      {"PUPIL FEES", "Others"},
      {"neft123 acme", "e-Fund Transfer"},
      {"by imps-991", "e-Fund Transfer"},
      {"RTGS", "e-Fund Transfer"},
      {"CLEARING 55", "Cheque"},
      {"clg/123", "Cheque"},
      {"CHQS ISSUED", "Others"},
      {"CHEQUEBOOK", "Others"},
      {"\xC3\xA9UPI\xC3\xA9", "e-Fund Transfer"},  // non-ASCII letters are not A to Z
      {"", "Others"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(detect_transaction_type(text), expected) << text;
}

TEST(TransactionType, SafeTypeAdmitsOnlyTheKnownTexts) {
  for (std::string_view known : TALLY_TRANSACTION_TYPES) EXPECT_EQ(safe_transaction_type(known), known);
  EXPECT_EQ(safe_transaction_type("Cash"), "Others");
  EXPECT_EQ(safe_transaction_type(""), "Others");
  EXPECT_EQ(safe_transaction_type("cheque"), "Others");
  EXPECT_EQ(safe_transaction_type("Cheque "), "Others");
}

}  // namespace
}  // namespace ov::voucher
