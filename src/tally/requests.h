#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::tally {

// The export requests of the gateway client, each built with the company it is aimed at: an
// empty company names none (TallyPrime's company in front answers), any other goes in first
// among the STATICVARIABLES as SVCURRENTCOMPANY, escaped. The import requests are written by
// envelopes.h in the same way.

// $$CurrentCompany, asked by ping and the current-company questions; never aimed at a company.
extern const std::string CURRENT_COMPANY_REQ;

// One export as data: the header's TYPE and ID, the static variables after SVEXPORTFORMAT
// (and the dates, for a dated request), and for a collection the object type and the field
// elements it fetches.
struct ExportShape {
  using Elements = std::vector<std::pair<std::string, std::string>>;  // tag, content
  std::string type;  // "Collection", "Data" or "Function"
  std::string id;
  Elements variables;
  std::string collection_type;  // empty: no TDL part
  Elements fields;
};

extern const ExportShape COMPANIES;        // collection OV_Companies
extern const ExportShape COMPANY_INFO;     // collection OV_CompanyInfo
extern const ExportShape LEDGERS;          // collection OV_Ledgers
extern const ExportShape GROUP_TREE;       // collection OV_GroupTree
extern const ExportShape GROUPS;           // collection OV_Groups
extern const ExportShape VOUCHER_TYPES;    // collection OV_VTypes
extern const ExportShape VOUCHERS;         // collection OV_Vouchers, dated
extern const ExportShape VOUCHER_REGISTER;  // TallyPrime's "Voucher Register" report, dated

// The request for `shape` aimed at `company`.
std::string export_request(const ExportShape& shape, std::string_view company);
// The same for the dates `frm` to `to` (YYYYMMDD; SVFROMDATE and SVTODATE right after
// SVEXPORTFORMAT), escaped as XML text so that a date from outside cannot change the request's
// structure.
std::string export_request(const ExportShape& shape, std::string_view company, std::string_view frm,
                           std::string_view to);

}  // namespace ov::tally
