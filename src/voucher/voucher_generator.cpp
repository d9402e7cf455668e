/*
 * Turns one statement line into voucher XML by filling the slots of voucher_template().
 * append_voucher prepares each variable text first, then walks the segments once, copying fixed
 * text and looking up slots; generate_voucher is the same with a fresh string and the Create
 * action. The constructor escapes the ledger names once. The voucher methods are const and write
 * only to their locals and `out`, so one generator can serve many calls.
 */
#include "voucher/voucher_generator.h"

#include <array>
#include <charconv>
#include <cmath>

#include "tally/xml_escape.h"
#include "util/money.h"
#include "voucher/field_parsing.h"
#include "voucher/voucher_template.h"

namespace ov::voucher {
namespace {

// Fixed notation of the largest double needs 309 digits before the point.
constexpr std::size_t kAmountBuffer = 320;

// The returned view normally points into the caller's `buf`, so it is valid only while `buf` lives
// and is not written again. There is no terminating zero; the length comes from `end`.
std::string_view write_amount(double amount, std::array<char, kAmountBuffer>& buf) {
  // Already to the paisa, the value has no digit for to_chars to round.
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), util::round_paise(amount), std::chars_format::fixed, 2);
  // A literal outlives the call, so this view does not depend on `buf`.
  if (ec != std::errc()) return "0.00";
  return std::string_view(buf.data(), std::size_t(end - buf.data()));
}

}  // namespace

std::string format_amount(double amount) {
  std::array<char, kAmountBuffer> buf;
  return std::string(write_amount(amount, buf));
}

// The escaped copies are made from the members because the parameters have been moved from by
// then. This relies on the class declaring the names before the two _xml_ members, since members
// are initialized in declaration order.
TallyXMLGenerator::TallyXMLGenerator(std::string bank_ledger_name, std::string suspense_ledger_name,
                                     std::string account_holder_name)
    : bank_ledger_name_(std::move(bank_ledger_name)),
      suspense_ledger_name_(std::move(suspense_ledger_name)),
      account_holder_name_(std::move(account_holder_name)),
      bank_ledger_xml_(tally::escape_xml(bank_ledger_name_)),
      suspense_ledger_xml_(tally::escape_xml(suspense_ledger_name_)) {}

std::string TallyXMLGenerator::generate_voucher(std::string_view date, std::string_view narration, double amount,
                                                bool is_debit, int /*voucher_index*/,
                                                std::string_view voucher_type_override,
                                                std::string_view remote_id,
                                                std::string_view instrument_number) const {
  std::string out;
  append_voucher(out, VoucherAction::Create, date, narration, amount, is_debit, voucher_type_override, remote_id,
                 instrument_number);
  return out;
}

void TallyXMLGenerator::append_voucher(std::string& out, VoucherAction action, std::string_view date,
                                       std::string_view narration, double amount, bool is_debit,
                                       std::string_view voucher_type_override, std::string_view remote_id,
                                       std::string_view instrument_number) const {
  const std::string_view voucher_type =
      !voucher_type_override.empty() ? voucher_type_override : (is_debit ? "Payment" : "Receipt");
  const std::string type_text = tally::escape_xml(voucher_type);
  const std::string type_attribute = tally::escape_xml_attribute(voucher_type);
  // The remote id is written as an attribute, so its quotes are escaped like the type's.
  const std::string remote_attribute =
      remote_id.empty() ? std::string() : " REMOTEID=\"" + tally::escape_xml_attribute(remote_id) + "\"";
  // A date is eight digits for TallyPrime, but alterations may pass on what a user typed, so
  // it is escaped like every other text; escaping leaves a real date unchanged.
  const std::string date_text = tally::escape_xml(date);
  const std::string narration_text = tally::escape_xml(narration);
  // Detection reads the narration as given, not narration_text, where a character such as & has
  // already become an entity.
  const std::string transaction_type = safe_transaction_type(detect_transaction_type(narration));
  const std::string instrument_element =
      instrument_number.empty() ? std::string()
                                : "<INSTRUMENTNUMBER>" + tally::escape_xml(instrument_number) + "</INSTRUMENTNUMBER>";

  std::array<char, kAmountBuffer> buf;
  const std::string_view unsigned_amount = write_amount(std::fabs(amount), buf);
  // The sign is put before one formatted number, so the two ledger lines cancel to the paisa. A
  // debit of 1234.5 writes -1234.50 for the particulars and 1234.50 for the bank; a credit swaps
  // them.
  const std::string signed_amount = "-" + std::string(unsigned_amount);
  // Money out debits the particulars ledger and credits the bank; money in the reverse. A
  // debit line is deemed positive and carries the negative amount.
  const std::string_view particulars_amount = is_debit ? std::string_view(signed_amount) : unsigned_amount;
  const std::string_view bank_amount = is_debit ? unsigned_amount : std::string_view(signed_amount);

  // Returns views of the locals above, of members or of literals, so nothing is copied until the
  // append. A new VoucherSlot needs a case here, or it reaches the empty view below and writes
  // nothing.
  auto value_of = [&](VoucherSlot slot) -> std::string_view {
    switch (slot) {
      case VoucherSlot::RemoteAttribute: return remote_attribute;
      case VoucherSlot::TypeAttribute: return type_attribute;
      case VoucherSlot::Action: return action == VoucherAction::Alter ? "Alter" : "Create";
      case VoucherSlot::Date: return date_text;
      case VoucherSlot::TypeText: return type_text;
      case VoucherSlot::Narration: return narration_text;
      case VoucherSlot::BankLedger: return bank_ledger_xml_;
      case VoucherSlot::ParticularsLedger: return suspense_ledger_xml_;
      case VoucherSlot::ParticularsDeemed: return is_debit ? "Yes" : "No";
      case VoucherSlot::BankDeemed: return is_debit ? "No" : "Yes";
      case VoucherSlot::ParticularsAmount: return particulars_amount;
      case VoucherSlot::BankAmount: return bank_amount;
      case VoucherSlot::AllocationAmount: return unsigned_amount;
      case VoucherSlot::TransactionType: return transaction_type;
      case VoucherSlot::InstrumentNumber: return instrument_element;
    }
    return {};
  };

  // The factors follow how often the template uses a slot: four dates, three particulars names,
  // two bank names, the type once as attribute and once as text. This is only an estimate; append
  // still grows the string when more is needed.
  out.reserve(out.size() + voucher_template_fixed_length() + 4 * date_text.size() + narration_text.size() +
              3 * suspense_ledger_xml_.size() + 2 * bank_ledger_xml_.size() + 2 * type_text.size() +
              remote_attribute.size() + 4 * signed_amount.size() + 32);
  for (const VoucherSegment& segment : voucher_template()) {
    if (segment.is_slot)
      out.append(value_of(segment.slot));
    else
      out.append(segment.text);
  }
}

}  // namespace ov::voucher
