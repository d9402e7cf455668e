#include <gtest/gtest.h>

#include "books/recon_view.h"

namespace ov::books {
namespace {

tally::ReconLine line(std::string date, std::string number, std::string narration = "N") {
  tally::ReconLine l;
  l.remoteId = "OVC-" + number;
  l.date = std::move(date);
  l.voucherNumber = std::move(number);
  l.narration = std::move(narration);
  l.bank = "HDFC Bank";
  l.amount = 500.0;
  l.withdrawal = 500.0;
  return l;
}

TEST(ReconView, NewestFirstWithVoucherNumbersAsNumbers) {
  const ReconLines lines({line("20240701", "9"), line("20240701", "10"), line("20240702", "2"), line("20240701", "A7")});
  std::vector<std::string> order;
  for (size_t i : view_of(lines, {}).rows) order.push_back(lines.lines[i].voucherNumber);
  EXPECT_EQ(order, (std::vector<std::string>{"2", "A7", "10", "9"}));
}

TEST(ReconView, TheTextAnswerIsTheJsonFormOfEachLine) {
  tally::ReconLine odd = line("20240701", "1", "Tab\there \"quoted\" back\\slash \xE2\x82\xB9 \x01");
  odd.bankersDate = "20240705";
  odd.reconciled = true;
  odd.amount = -1234.5;
  const ReconLines lines({odd, line("20240702", "2")});
  const Json parsed = Json::parse(lines_json_text(lines, {0, 1}));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0], line_json(lines.lines[0]));
  EXPECT_EQ(parsed[1], line_json(lines.lines[1]));
  EXPECT_EQ(lines_json_text(lines, {}), "[]");
  EXPECT_EQ(amount_text(500.0), "500.0");
  EXPECT_EQ(amount_text(-1234.5), "-1234.5");
}

TEST(ReconView, BankLedgersAreThoseUnderABankGroupAtAnyDepth) {
  const std::vector<tally::LedgerEntry> ledgers = {
      {"ICICI Current", "Bank Current Accounts"}, {"SBI OD", "Bank OD A/c"}, {"Rent", "Indirect Expenses"},
      {"axis", "bank accounts"}, {"Loop", "Loop A"}};
  const tally::GroupParents tree = {{"Bank Current Accounts", "Bank Accounts"}, {"Loop A", "Loop B"}, {"Loop B", "Loop A"}};
  EXPECT_EQ(bank_ledgers(ledgers, tree), (std::vector<std::string>{"ICICI Current", "SBI OD", "axis"}));
  EXPECT_EQ(bank_ledgers(ledgers, {}), (std::vector<std::string>{"SBI OD", "axis"})) << "without the tree, direct groups only";
}

}  // namespace
}  // namespace ov::books
