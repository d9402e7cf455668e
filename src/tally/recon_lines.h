#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "util/json.h"

namespace ov::tally {

// One bank line of a voucher with its bankers' date: a row of the reconciliation grid.
struct ReconLine {
  std::string masterId;
  std::string guid;
  std::string remoteId;
  bool editable = false;  // an alteration can be aimed at it and carry it whole
  std::string locked;     // why it cannot be edited; "" when editable
  std::string date;       // YYYYMMDD
  std::string narration;
  std::string party;  // the first other ledger of the voucher; "" when none
  std::string voucherType;
  std::string voucherNumber;
  std::string bank;      // this line's ledger
  double amount = 0.0;   // TallyPrime's sign: negative into the bank, positive out of it
  double deposit = 0.0;
  double withdrawal = 0.0;
  std::string instrumentDate;
  std::string instrumentNumber;
  std::string transactionType;
  std::string allocationId;
  std::string bankersDate;  // YYYYMMDD, "" when unreconciled
  bool reconciled = false;
};

OV_DEFINE_JSON(ReconLine, masterId, guid, remoteId, editable, locked, date, narration, party, voucherType, voucherNumber,
               bank, amount, deposit, withdrawal, instrumentDate, instrumentNumber, transactionType, allocationId,
               bankersDate, reconciled)

// The ledgers whose lines are wanted; none means every named ledger line.
using BankNames = std::optional<std::set<std::string>>;

// Why no line of a voucher can be edited: "" when it can. TallyPrime finds a voucher to
// alter by its REMOTEID (a voucher entered by hand exports its GUID there), and an alteration
// replaces the whole voucher, so it must carry every ledger line (ALLLEDGERENTRIES.LIST).
inline constexpr const char* LOCKED_NO_REMOTE_ID =
    "Tally exports this voucher without a remote ID, so no edit can be aimed at it. Set the bank date in TallyPrime.";
inline constexpr const char* LOCKED_PARTIAL_LINES =
    "Tally exports this voucher without its full ledger lines, so the connector cannot send it back whole. Set the "
    "bank date in TallyPrime.";

// The recon lines of one voucher: one per named ledger line (ALLLEDGERENTRIES.LIST at any
// depth, else LEDGERENTRIES.LIST) of a ledger in `bank_names`, compared exactly.
std::vector<ReconLine> recon_lines(pugi::xml_node voucher, const BankNames& bank_names);

// The recon lines of every VOUCHER of a register reply, in document order; none when the
// reply does not parse.
std::vector<ReconLine> read_recon_lines(std::string_view reply, const BankNames& bank_names);
// The same from the root of a parsed reply.
std::vector<ReconLine> read_recon_lines(pugi::xml_node root, const BankNames& bank_names);

}  // namespace ov::tally
