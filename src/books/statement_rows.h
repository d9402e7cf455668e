#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace ov::books {

// One row of a bank statement as reconciliation reads it: what the bank did, when, and the
// balance it printed after it.
struct StatementRow {
  int index = 0;           // position in Smart Data `rows`
  bool valid = false;      // a transaction: a date, an amount and a direction
  std::string date;        // YYYYMMDD of the transaction, "" when unreadable
  std::string value_date;  // YYYYMMDD, "" when the statement prints none
  std::string narration;
  std::string reference;  // the cheque or reference number cell, trimmed
  double amount = 0.0;    // absolute
  bool is_debit = false;  // money left the account
  std::optional<double> balance;  // the running balance printed on the row (negative overdrawn)
  std::string fingerprint;        // of the row's duplicate key, as the import recorded it

  // The bankers' date the row gives a book line: its value date, else its date.
  const std::string& bank_date() const { return value_date.empty() ? date : value_date; }
};

struct Statement {
  std::vector<StatementRow> rows;  // one per Smart Data row, in the statement's order
  bool newest_first = false;
};

// Reads Smart Data through the import's normalizer (so a row means here what it means to the
// send) and adds the columns reconciliation needs: value date, cheque / reference number and
// running balance, found by their headers. Never fails.
Statement read_statement(const Json& smart_data);

// The balance the statement shows at the end of `day` (YYYYMMDD): the running balance of the
// last row dated on or before it that prints one, in the statement's own order of time; none
// when no such row has a balance.
std::optional<double> closing_balance(const Statement& statement, const std::string& day);

}  // namespace ov::books
