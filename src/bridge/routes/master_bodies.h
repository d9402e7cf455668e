#pragma once

#include <string>

#include "books/ledger_edits.h"
#include "bridge/frame/body_schema.h"
#include "util/json.h"

namespace ov::bridge {

// The bodies of the TallyPrime master routes, each beside its schema. Texts are trimmed.

// POST /api/tally/company: company ("" means TallyPrime's active company).
struct CompanyRequest {
  std::string company;

  static const Body& schema();
  static CompanyRequest read(const Json& checked);
};

// POST /api/tally/ledger: name, parent, newName (""), create (false).
struct LedgerRequest {
  books::LedgerSave save;

  static const Body& schema();
  static LedgerRequest read(const Json& checked);
};

// POST /api/tally/voucher-type: name, parent ("Payment" when left out or blank).
struct VoucherTypeRequest {
  std::string name;
  std::string parent;

  static const Body& schema();
  static VoucherTypeRequest read(const Json& checked);
};

}  // namespace ov::bridge
