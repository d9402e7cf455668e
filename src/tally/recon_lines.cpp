#include "tally/recon_lines.h"

#include "tally/amount.h"
#include "tally/reply_decoding.h"
#include "tally/xml_reading.h"
#include "util/text.h"

namespace ov::tally {
namespace {

std::vector<pugi::xml_node> entries_named(pugi::xml_node voucher, const char* tag) {
  std::vector<pugi::xml_node> entries;
  for_each_element(voucher, tag, [&](pugi::xml_node entry) {
    if (entry != voucher) entries.push_back(entry);
  });
  return entries;
}

ReconLine voucher_part(pugi::xml_node voucher) {
  ReconLine line;
  line.masterId = child_text(voucher, "MASTERID");
  line.guid = child_text(voucher, "GUID");
  line.remoteId = std::string(util::trim(voucher.attribute("REMOTEID").value()));
  line.date = child_text(voucher, "DATE");
  line.narration = child_text(voucher, "NARRATION");
  line.voucherType = child_text(voucher, "VOUCHERTYPENAME");
  line.voucherNumber = child_text(voucher, "VOUCHERNUMBER");
  return line;
}

}  // namespace

std::vector<ReconLine> recon_lines(pugi::xml_node voucher, const BankNames& bank_names) {
  std::vector<ReconLine> lines;
  std::vector<pugi::xml_node> entries = entries_named(voucher, "ALLLEDGERENTRIES.LIST");
  const bool whole = !entries.empty();
  if (!whole) entries = entries_named(voucher, "LEDGERENTRIES.LIST");
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (pugi::xml_node entry : entries) names.push_back(child_text(entry, "LEDGERNAME"));

  ReconLine common = voucher_part(voucher);
  common.locked = common.remoteId.empty() ? LOCKED_NO_REMOTE_ID : !whole ? LOCKED_PARTIAL_LINES : "";
  common.editable = common.locked.empty();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& bank = names[i];
    if (bank.empty() || (bank_names && !bank_names->count(bank))) continue;
    ReconLine line = common;
    line.bank = bank;
    for (const std::string& other : names) {
      if (!other.empty() && other != bank) {
        line.party = other;
        break;
      }
    }
    line.amount = amount(own_text(entries[i].child("AMOUNT")));
    line.deposit = line.amount < 0 ? -line.amount : 0.0;
    line.withdrawal = line.amount > 0 ? line.amount : 0.0;
    const pugi::xml_node allocation = entries[i].child("BANKALLOCATIONS.LIST");
    line.instrumentDate = child_text(allocation, "INSTRUMENTDATE");
    line.instrumentNumber = child_text(allocation, "INSTRUMENTNUMBER");
    line.transactionType = child_text(allocation, "TRANSACTIONTYPE");
    line.allocationId = child_text(allocation, "NAME");
    line.bankersDate = child_text(allocation, "BANKERSDATE");
    line.reconciled = !line.bankersDate.empty();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<ReconLine> read_recon_lines(std::string_view reply, const BankNames& bank_names) {
  const auto parsed = parse(reply);
  return parsed ? read_recon_lines(parsed->root(), bank_names) : std::vector<ReconLine>{};
}

std::vector<ReconLine> read_recon_lines(pugi::xml_node root, const BankNames& bank_names) {
  std::vector<ReconLine> lines;
  for_each_element(root, "VOUCHER", [&](pugi::xml_node voucher) {
    std::vector<ReconLine> more = recon_lines(voucher, bank_names);
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  });
  return lines;
}

}  // namespace ov::tally
