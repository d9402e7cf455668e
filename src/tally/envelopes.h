#pragma once

#include <string>

namespace ov::tally {

// The voucher import envelope (REPORTNAME "Vouchers") around `body`, one or more VOUCHER
// elements placed unchanged, naming `company` (escaped; empty when none) in its
// STATICVARIABLES.
std::string import_envelope(const std::string& body, const std::string& company = "");

// The master import envelope (REPORTNAME "All Masters", no STATICVARIABLES) around one master
// element.
std::string master_envelope(const std::string& master);

// Master elements and the deletion body. Every text is escaped, attribute values with their
// double quotes as "&quot;".
std::string ledger_creation(const std::string& name, const std::string& parent);
// Alters the ledger `name`: gives it `new_name` (trimmed; the present name when blank) and the
// group `parent`.
std::string ledger_alteration(const std::string& name, const std::string& parent, const std::string& new_name);
std::string voucher_type_creation(const std::string& name, const std::string& parent);
std::string voucher_deletion(const std::string& remote_id, const std::string& day, const std::string& voucher_type);

}  // namespace ov::tally
