#include "tally/exported_voucher.h"

#include "tally/amount.h"
#include "tally/register_reading.h"
#include "tally/voucher_element.h"

namespace ov::tally {

std::string ExportedVoucher::remote_id() const { return remote_id_of(voucher_); }
std::string ExportedVoucher::date() const { return voucher_field(voucher_, "DATE"); }
std::string ExportedVoucher::narration() const { return voucher_field(voucher_, "NARRATION"); }
std::string ExportedVoucher::voucher_type() const { return voucher_field(voucher_, "VOUCHERTYPENAME"); }
std::string ExportedVoucher::party_ledger() const { return voucher_field(voucher_, "PARTYLEDGERNAME"); }
std::string ExportedVoucher::type_attribute() const { return voucher_.attribute("VCHTYPE").value(); }

std::vector<ExportedVoucher::LedgerLine> ExportedVoucher::ledger_lines() const {
  std::vector<LedgerLine> lines;
  for (pugi::xml_node line : tally::ledger_lines(voucher_)) {
    const std::string deemed_positive = voucher_field(line, "ISDEEMEDPOSITIVE");
    lines.push_back({voucher_field(line, "LEDGERNAME"), parse_decimal(voucher_field(line, "AMOUNT")),
                     deemed_positive == "Yes"  ? std::optional<bool>(true)
                     : deemed_positive == "No" ? std::optional<bool>(false)
                                               : std::nullopt});
  }
  return lines;
}

bool ExportedVoucher::has_bank_line(std::string_view bank) const { return bool(bank_line(voucher_, bank)); }

std::optional<double> ExportedVoucher::bank_amount(std::string_view bank) const {
  pugi::xml_node line = bank_line(voucher_, bank);
  if (!line) return std::nullopt;
  return amount(voucher_field(line, "AMOUNT"));
}

std::optional<std::string> ExportedVoucher::bankers_date(std::string_view bank) const {
  return read_bankers_date(voucher_, bank);
}

std::map<std::string, std::string> ExportedVoucher::bankers_dates() const {
  std::map<std::string, std::string> dated;
  for (pugi::xml_node line : tally::ledger_lines(voucher_)) {
    const std::string bank = voucher_field(line, "LEDGERNAME");
    const std::string date = voucher_field(line.child("BANKALLOCATIONS.LIST"), "BANKERSDATE");
    if (!bank.empty() && !date.empty()) dated.emplace(bank, date);
  }
  return dated;
}

std::vector<std::string> ExportedVoucher::party_names(std::string_view bank) const {
  return tally::party_names(voucher_, bank);
}

std::vector<ReconLine> ExportedVoucher::recon_lines() const { return tally::recon_lines(voucher_, std::nullopt); }

VoucherAlteration ExportedVoucher::alteration() const { return VoucherAlteration(voucher_); }

VoucherAlteration::VoucherAlteration(pugi::xml_node voucher) : copy_(std::make_unique<pugi::xml_document>()) {
  set_action(copy_->append_copy(voucher), "Alter");
}

VoucherAlteration::VoucherAlteration(VoucherAlteration&&) noexcept = default;
VoucherAlteration& VoucherAlteration::operator=(VoucherAlteration&&) noexcept = default;
VoucherAlteration::~VoucherAlteration() = default;

pugi::xml_node VoucherAlteration::voucher() const { return copy_->first_child(); }

ExportedVoucher VoucherAlteration::current() const { return ExportedVoucher(voucher()); }

void VoucherAlteration::set_narration(std::string_view text) { set_text(voucher(), "NARRATION", text); }

void VoucherAlteration::set_voucher_type(std::string_view type) {
  const std::string name(type);
  set_text(voucher(), "VOUCHERTYPENAME", name);
  pugi::xml_attribute attribute = voucher().attribute("VCHTYPE");
  if (!attribute) attribute = voucher().append_attribute("VCHTYPE");
  attribute.set_value(name.c_str());
}

std::optional<std::string> VoucherAlteration::rename_party_ledger(std::string_view bank, std::string_view ledger) {
  return tally::rename_party_ledger(voucher(), bank, ledger);
}

void VoucherAlteration::move_to_date(std::string_view day) { tally::move_to_date(voucher(), day); }

bool VoucherAlteration::set_bankers_date(std::string_view bank, std::string_view day) {
  return write_bankers_date(voucher(), bank, day);
}

std::string VoucherAlteration::xml() const { return serialise(voucher()); }

}  // namespace ov::tally
