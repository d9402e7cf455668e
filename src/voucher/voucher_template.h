#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ov::voucher {

// The variable parts of a voucher's XML, filled per voucher by the generator.
enum class VoucherSlot {
  RemoteAttribute,  // ` REMOTEID="..."`, or nothing
  TypeAttribute,    // voucher type, escaped for a double-quoted attribute
  Action,           // "Create" or "Alter"
  Date,             // YYYYMMDD, as given
  TypeText,         // voucher type, escaped as text
  Narration,
  BankLedger,
  ParticularsLedger,
  ParticularsDeemed,  // "Yes" / "No"
  BankDeemed,
  ParticularsAmount,  // signed
  BankAmount,         // signed
  AllocationAmount,   // never signed
  TransactionType,
  InstrumentNumber,  // the whole INSTRUMENTNUMBER element, or nothing when there is no number
};

// One piece of the voucher text: fixed text, or a slot when `is_slot`.
struct VoucherSegment {
  std::string text;
  VoucherSlot slot = VoucherSlot::Date;
  bool is_slot = false;
};

// The complete element sequence of a voucher's TALLYMESSAGE with adjacent fixed texts merged,
// built once from the element tables on first use (thread-safe) and never changed afterwards.
const std::vector<VoucherSegment>& voucher_template();

// Total length of the fixed texts of voucher_template(), for reserving output space.
std::size_t voucher_template_fixed_length();

}  // namespace ov::voucher
