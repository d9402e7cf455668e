#include <gtest/gtest.h>

#include "books/brs.h"

namespace ov::books {
namespace {

constexpr const char* kBank = "Kaveri Bank";

// A book line; `amount` negative for a payment, `cleared` its bankers' date.
tally::ReconLine line(std::string date, double amount, std::string cleared = "", std::string bank = kBank) {
  tally::ReconLine l;
  l.remoteId = l.guid = date + std::to_string(amount);
  l.date = std::move(date);
  l.bank = std::move(bank);
  l.amount = -amount;
  l.bankersDate = std::move(cleared);
  l.reconciled = !l.bankersDate.empty();
  return l;
}

StatementRow bank_row(std::string date, double amount, std::optional<double> balance) {
  StatementRow r;
  r.valid = true;
  r.date = std::move(date);
  r.amount = std::abs(amount);
  r.is_debit = amount < 0;
  r.balance = balance;
  return r;
}

struct Fixture {
  std::vector<tally::ReconLine> lines = {
      line("20240701", 5000, "20240701"),       // a deposit through the bank
      line("20240703", -2000),                  // a cheque issued, not presented
      line("20240705", 1500, "20240712"),       // deposited, credited after the date asked
      line("20240706", -300, "20240706"),       // a payment through the bank
      line("20240710", -999),                   // after the date asked: not counted
      line("20240702", 777, "", "Other Bank"),  // another bank
  };
  Statement statement;
  MatchResult match;

  // The statement: opening 10,000, the two lines through the bank, a charge of 118 and interest
  // of 45 that the books lack; `closing` is the balance it prints after the last of them.
  explicit Fixture(double closing) {
    statement.rows = {bank_row("20240701", 5000, 15000), bank_row("20240706", -300, 14700),
                      bank_row("20240707", -118, 14582), bank_row("20240708", 45, closing)};
    match.matched = {{0, 0, ""}, {1, 3, ""}};
    match.rows_without_line = {2, 3};
  }

  Brs brs(std::string as_of) const {
    return reconciliation_statement({kBank, std::move(as_of), 10000.0, &lines, &statement, &match});
  }
};

TEST(Brs, BalancesAgainstTheStatementsClosingBalance) {
  const Brs brs = Fixture(14627).brs("20240708");
  EXPECT_DOUBLE_EQ(brs.books_balance, 10000 + 5000 - 2000 + 1500 - 300);
  EXPECT_DOUBLE_EQ(brs.issued_not_presented.total, 2000);
  EXPECT_DOUBLE_EQ(brs.deposited_not_cleared.total, 1500) << "cleared only after the date asked";
  EXPECT_DOUBLE_EQ(brs.bank_debits.total, 118);
  EXPECT_DOUBLE_EQ(brs.bank_credits.total, 45);
  EXPECT_DOUBLE_EQ(brs.bank_balance, 14200 + 2000 - 1500 - 118 + 45);
  EXPECT_EQ(brs.statement_balance, 14627);
  EXPECT_TRUE(brs.balanced());
}

TEST(Brs, APlantedDifferenceIsShown) {
  const Brs brs = Fixture(14727).brs("20240708");
  EXPECT_FALSE(brs.balanced());
  EXPECT_EQ(brs.difference, 100.0);
}

TEST(Brs, AsOfAnEarlierDayOnlyWhatHadHappenedByThen) {
  const Brs brs = Fixture(14627).brs("20240706");
  EXPECT_DOUBLE_EQ(brs.books_balance, 14200);
  EXPECT_TRUE(brs.bank_debits.entries.empty()) << "the charge came the next day";
  EXPECT_EQ(brs.statement_balance, 14700);
  EXPECT_TRUE(brs.balanced());
  const Fixture books(0);
  const Brs none = reconciliation_statement({kBank, "20240706", 0.0, &books.lines, nullptr, nullptr});
  EXPECT_FALSE(none.statement_balance);
  EXPECT_FALSE(none.balanced()) << "without a statement there is nothing to balance against";
}

}  // namespace
}  // namespace ov::books
