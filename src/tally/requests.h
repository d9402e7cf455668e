#pragma once

#include <string>

namespace ov::tally {

// The request texts of the gateway client. Each export is one ENVELOPE of the shared export
// frame; the dated ones carry the placeholders {frm} and {to} (see with_dates).

// $$CurrentCompany, asked by ping and the current-company questions; never targeted.
extern const std::string CURRENT_COMPANY_REQ;

extern const std::string COMPANIES_REQ;       // collection OV_Companies
extern const std::string COMPANY_INFO_REQ;    // collection OV_CompanyInfo
extern const std::string LEDGERS_REQ;         // collection OV_Ledgers
extern const std::string GROUP_TREE_REQ;      // collection OV_GroupTree
extern const std::string GROUPS_REQ;          // collection OV_Groups
extern const std::string VOUCHER_TYPES_REQ;   // collection OV_VTypes
extern const std::string VOUCHERS_REQ;        // collection OV_Vouchers, dated
extern const std::string VOUCHER_REGISTER;    // TallyPrime's "Voucher Register" report, dated

// `request` with {frm} and {to} replaced by the two dates (YYYYMMDD), escaped as XML text so
// that a date from outside cannot change the request's structure.
std::string with_dates(const std::string& request, const std::string& frm, const std::string& to);

}  // namespace ov::tally
