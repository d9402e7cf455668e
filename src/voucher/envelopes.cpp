#include "voucher/envelopes.h"

#include <stdexcept>

#include "tally/envelopes.h"
#include "util/text.h"
#include "voucher/voucher_generator.h"
#include "voucher/voucher_template.h"

namespace ov::voucher {
namespace {

// Room for the fixed voucher text plus typical values, so that the envelope grows rarely.
std::size_t estimated_size(std::size_t vouchers) { return vouchers * (voucher_template_fixed_length() + 512) + 512; }

void require_complete(const Transaction& row, bool altering) {
  if (!row.date || !row.is_debit)
    throw std::invalid_argument("voucher row " + std::to_string(row.index) + " has no date or direction");
  if (altering && row.remote_id.empty())
    throw std::invalid_argument("voucher row " + std::to_string(row.index) + " has no remote id to alter");
}

}  // namespace

std::string build_import_envelope(const std::vector<Transaction>& transactions, std::string_view company,
                                  std::string_view bank_ledger,
                                  std::string_view contra_ledger, std::string_view account_holder,
                                  const std::vector<LedgerToCreate>& ledgers_to_create) {
  for (const Transaction& row : transactions) require_complete(row, false);
  std::string out;
  out.reserve(estimated_size(transactions.size()) + 300 * ledgers_to_create.size());
  tally::append_import_start(out, "All Masters", company);
  bool first = true;
  auto separate = [&] {
    if (!first) out += '\n';
    first = false;
  };
  for (const auto& [name, parent] : ledgers_to_create) {
    separate();
    out += "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">";
    out += tally::ledger_creation(name, parent);
    out += "</TALLYMESSAGE>";
  }
  for (const Transaction& row : transactions) {
    const std::string_view ledger = util::trim_spaces(row.ledger);
    const TallyXMLGenerator generator(std::string(bank_ledger), std::string(ledger.empty() ? contra_ledger : ledger),
                                      std::string(account_holder));
    separate();
    generator.append_voucher(out, VoucherAction::Create, *row.date, row.narration, row.amount, *row.is_debit,
                             row.voucher_type, row.remote_id, row.reference);
  }
  tally::append_import_end(out);
  return out;
}

std::string build_alter_envelope(const std::vector<Transaction>& rows, std::string_view company,
                                 std::string_view account_holder) {
  for (const Transaction& row : rows) require_complete(row, true);
  std::string out;
  out.reserve(estimated_size(rows.size()));
  tally::append_import_start(out, "Vouchers", company);
  for (const Transaction& row : rows) {
    const TallyXMLGenerator generator(row.bank_ledger, row.ledger, std::string(account_holder));
    generator.append_voucher(out, VoucherAction::Alter, *row.date, row.narration, row.amount, *row.is_debit,
                             row.voucher_type, row.remote_id, row.reference);
  }
  tally::append_import_end(out);
  return out;
}

}  // namespace ov::voucher
