#pragma once

#include <optional>
#include <string>
#include <vector>

#include "books/statement_match.h"
#include "books/statement_rows.h"
#include "tally/recon_lines.h"

namespace ov::books {

// One entry of a reconciliation statement: a book line not yet through the bank, or a
// statement row not in the books.
struct BrsEntry {
  std::string date;  // YYYYMMDD
  std::string narration;
  std::string reference;  // the cheque / instrument number, or the statement's reference
  std::string voucher;    // "Payment 42" for a book line, "" for a statement row
  double amount = 0.0;    // positive
};

struct BrsSection {
  std::vector<BrsEntry> entries;  // oldest first
  double total = 0.0;
};

// The Bank Reconciliation Statement of one bank as of a date. Balances are money in the
// account (negative: overdrawn).
struct Brs {
  std::string bank;
  std::string as_of;  // YYYYMMDD
  double books_balance = 0.0;
  BrsSection issued_not_presented;   // payments in the books the bank has not paid by then
  BrsSection deposited_not_cleared;  // receipts in the books the bank has not credited by then
  BrsSection bank_debits;            // statement rows not in the books: charges, direct debits
  BrsSection bank_credits;           // statement rows not in the books: interest, direct credits
  double bank_balance = 0.0;         // what the bank should show, worked out from the above
  std::optional<double> statement_balance;  // what the statement shows at the end of that day
  std::optional<double> difference;         // statement less worked out; none without a statement balance
  bool balanced() const;
};

struct BrsInput {
  std::string bank;
  std::string as_of;             // YYYYMMDD
  double opening_balance = 0.0;  // the ledger's opening balance, as money in the account
  const std::vector<tally::ReconLine>* lines = nullptr;  // the books' lines (any bank; others are skipped)
  // The statement and its match, for the rows the books lack; both may be null.
  const Statement* statement = nullptr;
  const MatchResult* match = nullptr;
};

// A line counts as through the bank by `as_of` when its bankers' date is on or before it.
// One pass over the lines.
Brs reconciliation_statement(const BrsInput& input);

}  // namespace ov::books
