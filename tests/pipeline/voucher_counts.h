#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "util/json.h"

namespace ov::pipeline::testing {

// How often each statement key (date, amount, narration core) stands in a company's books, as
// the gateway simulator's books() gives them: a row posted twice counts 2.
inline std::map<std::string, int> vouchers_per_key(const Json& books) {
  std::map<std::string, int> out;
  for (const auto& v : books["vouchers"]) {
    double largest = 0;
    for (const auto& line : v["ledgerEntries"]) largest = std::max(largest, std::fabs(line.value("amount", 0.0)));
    ++out[fingerprint(make_key(v.value("date", ""), largest, v.value("narration", "")))];
  }
  return out;
}

// How often each remote id the connector stamps ("OVC-…") stands in a company's books;
// vouchers made by hand are left out.
inline std::map<std::string, int> connector_vouchers_by_id(const Json& books) {
  std::map<std::string, int> out;
  for (const auto& v : books["vouchers"]) {
    const std::string id = v.value("remoteId", "");
    if (id.rfind("OVC-", 0) == 0) ++out[id];
  }
  return out;
}

}  // namespace ov::pipeline::testing
