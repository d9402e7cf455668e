#pragma once

#include <optional>
#include <string>

namespace ov::voucher {

// One statement row after normalization: the shared record of the import pipeline. Exactly
// one per Smart Data row, so counts shown to the user always add up to the statement.
struct Transaction {
  int index = 0;                  // position in Smart Data `rows`; the grid's "Sr" is index + 1
  std::string raw_date;           // the date cell as text, "" when missing or null
  std::optional<std::string> date;  // YYYYMMDD, none when the date was not recognised
  std::string narration;          // the narration cell as text, not trimmed
  double amount = 0.0;            // absolute amount, > 0 when valid
  std::optional<bool> is_debit;   // true: money left the bank; none when not valid
  bool valid = false;
  std::string reason;             // "" when valid, else one of the normalizer's reasons
  bool derived = false;           // amount and direction came from the running balance
  std::string reference;          // the cheque or reference number, trimmed; "" when none

  // Filled by later stages: mapping, then just before sending.
  std::string ledger;
  std::string voucher_type;
  std::string remote_id;

  // Only for altering a voucher the connector sent earlier: the bank ledger it was booked to.
  std::string bank_ledger;
};

}  // namespace ov::voucher
