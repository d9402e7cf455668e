#pragma once

#include <string>
#include <string_view>

namespace ov::tally {

// Every Import Data request the connector sends is written by these two: the start, up to and
// including REQUESTDATA, of a request of REPORTNAME `report` ("Vouchers", "All Masters") aimed
// at `company`: named (escaped) as SVCURRENTCOMPANY in STATICVARIABLES right after REPORTNAME,
// or, when empty, no STATICVARIABLES at all (TallyPrime's company in front takes it); then the
// caller's TALLYMESSAGE elements; then the end.
void append_import_start(std::string& out, std::string_view report, std::string_view company);
void append_import_end(std::string& out);

// The voucher import envelope (REPORTNAME "Vouchers") around `body`, one or more VOUCHER
// elements placed unchanged, aimed at `company` (see append_import_start).
std::string import_envelope(std::string_view body, std::string_view company);

// The master import envelope (REPORTNAME "All Masters") around one master element, aimed at
// `company` (see append_import_start).
std::string master_envelope(std::string_view master, std::string_view company);

// Master elements and the deletion body. Every text is escaped, attribute values with their
// double quotes as "&quot;". A ledger is created with no opening balance, bill-wise details or
// cost centres.
std::string ledger_creation(std::string_view name, std::string_view parent);
// Alters the ledger `name`: gives it `new_name` (trimmed; the present name when blank) and the
// group `parent`.
std::string ledger_alteration(const std::string& name, const std::string& parent, const std::string& new_name);
std::string voucher_type_creation(const std::string& name, const std::string& parent);
// Deletes the ledger `name` (TallyPrime refuses while a voucher still uses it).
std::string ledger_deletion(std::string_view name);
std::string voucher_deletion(const std::string& remote_id, const std::string& day, const std::string& voucher_type);

}  // namespace ov::tally
