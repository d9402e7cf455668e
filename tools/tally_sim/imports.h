#pragma once

#include <optional>
#include <string>

#include "company.h"
#include "gateway_request.h"

namespace ov::sim {

struct ImportOptions {
  bool educational = false;         // only the 1st, 2nd and 31st of a month are accepted
  bool drop_bankers_date = false;   // alterations store no bankers' date (a fault)
  bool alter_unchanged = false;     // alterations are counted but change nothing (a fault)
  bool alter_makes_copy = false;    // alterations store a new voucher beside the old (a fault)
  bool keep_bankers_date = false;   // an alteration without a bankers' date keeps the stored one
  std::optional<int> crash_after;   // store this many vouchers, then give no reply (a fault)
  bool bare_reply = false;          // answer as a bare RESPONSE with CRLF line ends
};

struct ImportOutcome {
  std::string reply;          // empty when dropped
  bool dropped = false;       // the connection is to be cut without a reply
  bool had_vouchers = false;  // the request carried at least one VOUCHER
};

// Applies an Import Data request to the target company as TallyPrime does, object by object:
// an object that fails validation is skipped with a LINEERROR, the others are stored. `target`
// nullptr or `company_error` non-empty refuses the whole request with that error.
ImportOutcome apply_import(const GatewayRequest& request, Company* target, const std::string& company_error,
                           const ImportOptions& options);

// True when the request carries a VOUCHER element (so a one-shot voucher fault applies to it).
bool carries_vouchers(const GatewayRequest& request);

}  // namespace ov::sim
