#include "books/brs.h"

#include <algorithm>
#include <cmath>

#include "util/money.h"
#include "util/text.h"

namespace ov::books {
namespace {

void add(BrsSection& section, BrsEntry entry) {
  section.total += entry.amount;
  section.entries.push_back(std::move(entry));
}

void sort_by_date(BrsSection& section) {
  std::stable_sort(section.entries.begin(), section.entries.end(),
                   [](const BrsEntry& a, const BrsEntry& b) { return a.date < b.date; });
}

BrsEntry entry_of(const tally::ReconLine& line) {
  std::string voucher = line.voucherType;
  if (!line.voucherNumber.empty()) voucher += (voucher.empty() ? "" : " ") + line.voucherNumber;
  return {line.date, line.narration, std::string(util::trim(line.instrumentNumber)), voucher, std::fabs(line.amount)};
}

}  // namespace

bool Brs::balanced() const { return difference && util::round_paise(*difference) == 0; }

Brs reconciliation_statement(const BrsInput& input) {
  Brs brs;
  brs.bank = input.bank;
  brs.as_of = input.as_of;
  double books = input.opening_balance;
  if (input.lines) {
    for (const tally::ReconLine& line : *input.lines) {
      if (line.bank != input.bank || line.date > input.as_of) continue;
      books -= line.amount;  // TallyPrime's sign: negative into the bank
      const bool through = line.reconciled && line.bankersDate <= input.as_of;
      if (through) continue;
      add(line.amount > 0 ? brs.issued_not_presented : brs.deposited_not_cleared, entry_of(line));
    }
  }
  if (input.statement && input.match) {
    for (size_t r : input.match->rows_without_line) {
      const StatementRow& row = input.statement->rows[r];
      if (row.date > input.as_of) continue;
      add(row.is_debit ? brs.bank_debits : brs.bank_credits, {row.date, row.narration, row.reference, "", row.amount});
    }
    brs.statement_balance = closing_balance(*input.statement, input.as_of);
  }
  for (BrsSection* s : {&brs.issued_not_presented, &brs.deposited_not_cleared, &brs.bank_debits, &brs.bank_credits}) {
    sort_by_date(*s);
    s->total = util::round_paise(s->total);
  }
  brs.books_balance = util::round_paise(books);
  brs.bank_balance = util::round_paise(brs.books_balance + brs.issued_not_presented.total - brs.deposited_not_cleared.total -
                                 brs.bank_debits.total + brs.bank_credits.total);
  if (brs.statement_balance) brs.difference = util::round_paise(*brs.statement_balance - brs.bank_balance);
  return brs;
}

}  // namespace ov::books
