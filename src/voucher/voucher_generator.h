#pragma once

#include <string>
#include <string_view>

namespace ov::voucher {

// What a voucher asks TallyPrime to do with it.
enum class VoucherAction { Create, Alter };

// Writes the XML of one bank voucher: two ledger lines, the particulars ledger first and the
// bank ledger second, the bank line carrying a bank allocation so that the voucher shows in
// TallyPrime's bank reconciliation. Immutable after construction; safe to share across threads.
class TallyXMLGenerator {
 public:
  explicit TallyXMLGenerator(std::string bank_ledger_name = "Bank Account",
                             std::string suspense_ledger_name = "Suspense",
                             std::string account_holder_name = "Account Holder");

  const std::string& bank_ledger_name() const { return bank_ledger_name_; }
  const std::string& suspense_ledger_name() const { return suspense_ledger_name_; }
  const std::string& account_holder_name() const { return account_holder_name_; }

  // One TALLYMESSAGE holding a voucher with ACTION "Create". `date` is YYYYMMDD, written as
  // given (only escaped); `amount` is the statement line's absolute amount (its sign is ignored: the
  // direction comes from `is_debit` alone, true when money left the bank) and is written with
  // two decimals, rounded as util::round_paise rounds every amount. An empty
  // `voucher_type_override` means "Payment" for a debit, "Receipt" for a credit; an empty
  // `remote_id` writes no REMOTEID. `voucher_index` (1-based position in the envelope) does
  // not appear in the text: TallyPrime numbers the voucher. A non-empty `instrument_number`
  // (the statement's cheque or reference number) goes into the bank allocation; an empty one
  // writes no INSTRUMENTNUMBER, so an alteration does not blank a number already there.
  std::string generate_voucher(std::string_view date, std::string_view narration, double amount, bool is_debit,
                               int voucher_index = 1, std::string_view voucher_type_override = {},
                               std::string_view remote_id = {}, std::string_view instrument_number = {}) const;

  // generate_voucher's text with the given ACTION, appended to `out`.
  void append_voucher(std::string& out, VoucherAction action, std::string_view date, std::string_view narration,
                      double amount, bool is_debit, std::string_view voucher_type_override = {},
                      std::string_view remote_id = {}, std::string_view instrument_number = {}) const;

 private:
  std::string bank_ledger_name_;
  std::string suspense_ledger_name_;  // the particulars ledger of every voucher written
  std::string account_holder_name_;   // kept for callers; not written into vouchers
  std::string bank_ledger_xml_;       // the two ledger names as escaped text, done once
  std::string suspense_ledger_xml_;
};

// `amount` in fixed notation with exactly two decimals, rounded by util::round_paise (half away
// from zero on the amount as written): 1234.5 gives "1234.50", 0.125 gives "0.13" and 1.005
// (stored just below 1.005) "1.01".
std::string format_amount(double amount);

}  // namespace ov::voucher
