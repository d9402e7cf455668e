#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "tally/recon_lines.h"

namespace ov::tally {

class VoucherAlteration;

// One voucher as TallyPrime exported it, whole, read through typed values (what the books
// editing checks and the records rebuilt from the books need). A view: the reading it came from
// (a RegisterReading) must outlive it. Ledger lines are the
// ALLLEDGERENTRIES.LIST elements at any depth; the bank line for a bank is the first of them
// whose trimmed LEDGERNAME equals the bank's name exactly; the party lines are those whose
// trimmed LEDGERNAME is neither empty nor the bank's.
class ExportedVoucher {
 public:
  // A view of `voucher`, a VOUCHER element of a reply the caller keeps.
  explicit ExportedVoucher(pugi::xml_node voucher) : voucher_(voucher) {}

  // The trimmed REMOTEID attribute; the trimmed texts of DATE (YYYYMMDD), NARRATION,
  // VOUCHERTYPENAME and PARTYLEDGERNAME; empty when absent.
  std::string remote_id() const;
  std::string date() const;
  std::string narration() const;
  std::string voucher_type() const;
  std::string party_ledger() const;
  // The VCHTYPE attribute as written; empty when absent.
  std::string type_attribute() const;

  // One ledger line as exported.
  struct LedgerLine {
    std::string ledger;                   // LEDGERNAME, trimmed
    std::optional<double> amount;         // AMOUNT; none when it is not a number
    std::optional<bool> deemed_positive;  // ISDEEMEDPOSITIVE "Yes" or "No"; none otherwise
  };
  // Every ledger line, in document order.
  std::vector<LedgerLine> ledger_lines() const;

  bool has_bank_line(std::string_view bank) const;
  // The bank line's AMOUNT (positive: money out of the bank); none without a bank line.
  std::optional<double> bank_amount(std::string_view bank) const;
  // The trimmed BANKERSDATE of the bank line's allocation, empty when it has none; none
  // without a bank line.
  std::optional<std::string> bankers_date(std::string_view bank) const;
  // Every ledger line's bankers' date that is set, by ledger (the first line of a ledger counts).
  std::map<std::string, std::string> bankers_dates() const;
  // The trimmed ledger names of the party lines, in order.
  std::vector<std::string> party_names(std::string_view bank) const;
  // Every named ledger line as a line of the reconciliation grid.
  std::vector<ReconLine> recon_lines() const;

  // A whole copy of the voucher to post back as an alteration (ACTION "Alter").
  VoucherAlteration alteration() const;

 private:
  pugi::xml_node voucher_;
};

// A voucher read from TallyPrime, copied whole to be changed and posted back: TallyPrime
// replaces the whole voucher on alteration, so every value a change does not name goes back as
// it was exported (bankers' dates, bill allocations, GUIDs, remote ids, reserved marks).
// Owns its copy; movable, not copyable.
class VoucherAlteration {
 public:
  explicit VoucherAlteration(pugi::xml_node voucher);
  VoucherAlteration(VoucherAlteration&&) noexcept;
  VoucherAlteration& operator=(VoucherAlteration&&) noexcept;
  ~VoucherAlteration();

  // The copy as it stands, read the same way as the voucher it came from.
  ExportedVoucher current() const;

  // NARRATION gets `text` (escaped when written; empty leaves it without text).
  void set_narration(std::string_view text);
  // VOUCHERTYPENAME and the VCHTYPE attribute both name `type`.
  void set_voucher_type(std::string_view type);
  // Re-points the one party line to `ledger`, and with it PAYMENTFAVOURING and BANKPARTYNAME of
  // the bank allocation and the voucher's PARTYLEDGERNAME where they held the old name. Returns
  // the old name; none, changing nothing, without exactly one party line.
  std::optional<std::string> rename_party_ledger(std::string_view bank, std::string_view ledger);
  // Moves the voucher to `day`: DATE, EFFECTIVEDATE and every bank allocation DATE or
  // INSTRUMENTDATE that held the old date.
  void move_to_date(std::string_view day);
  // Sets the bank line's bankers' date (empty clears it), creating the allocation when missing.
  // False when the voucher has no line for `bank`.
  bool set_bankers_date(std::string_view bank, std::string_view day);

  // The VOUCHER element as XML text, for a voucher import request (TallyClient::import_vouchers).
  std::string xml() const;

 private:
  std::unique_ptr<pugi::xml_document> copy_;
  pugi::xml_node voucher() const;
};

}  // namespace ov::tally
