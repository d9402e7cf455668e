#include <gtest/gtest.h>

#include "books/statement_rows.h"

namespace ov::books {
namespace {

const Json kHeaders = {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"};

TEST(StatementRows, ValueDateReferenceAndBalanceComeFromTheirHeaders) {
  const Json smart = {{"headers", kHeaders},
                      {"rows",
                       {{"01/07/24", "OPENING BALANCE", "", "", "", "", "12,84,315.40"},
                        {"01/07/24", "CHQ PAID-MICR CTS-MU-BANSAL TRADING CO", "500302", "03/07/24", "29,060.00", "", "12,55,255.40"},
                        {"02/07/24", "NEFT CR-PATEL WHOLESALE", "", "", "", "5,000.00", "12,60,255.40 Cr"},
                        {"31/09/24", "A DAY THAT IS NOT", "", "", "10.00", "", ""}}}};
  const Statement s = read_statement(smart);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_FALSE(s.rows[0].valid) << "the opening balance row is no transaction";
  EXPECT_EQ(s.rows[0].balance, 1284315.40);
  EXPECT_TRUE(s.rows[1].valid);
  EXPECT_EQ(s.rows[1].reference, "500302");
  EXPECT_EQ(s.rows[1].value_date, "20240703");
  EXPECT_EQ(s.rows[1].bank_date(), "20240703");
  EXPECT_TRUE(s.rows[1].is_debit);
  EXPECT_DOUBLE_EQ(s.rows[1].amount, 29060.0);
  EXPECT_FALSE(s.rows[1].fingerprint.empty());
  EXPECT_EQ(s.rows[2].bank_date(), "20240702") << "no value date: the transaction date";
  EXPECT_FALSE(s.rows[2].is_debit);
  EXPECT_FALSE(s.rows[3].valid);
}

TEST(StatementRows, TheClosingBalanceOfADayIsItsLastRowInTime) {
  const Json rows = {{"01/07/24", "A", "", "", "100.00", "", "900.00"},
                     {"01/07/24", "B", "", "", "100.00", "", "800.00"},
                     {"03/07/24", "C", "", "", "", "50.00", "-850.00"}};
  Json newest_first = Json::array();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) newest_first.push_back(*it);
  for (const Json& order : {rows, newest_first}) {
    const Statement s = read_statement({{"headers", kHeaders}, {"rows", order}});
    EXPECT_EQ(closing_balance(s, "20240701"), 800.0) << order.dump();
    EXPECT_EQ(closing_balance(s, "20240702"), 800.0) << "a day without rows keeps the day before's";
    EXPECT_EQ(closing_balance(s, "20240731"), -850.0) << "a minus sign is an overdrawn balance";
    EXPECT_EQ(closing_balance(s, "20240630"), std::nullopt);
  }
}

}  // namespace
}  // namespace ov::books
