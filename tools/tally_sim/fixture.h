#pragma once

#include <memory>
#include <string>
#include <vector>

#include "company.h"
#include "util/json.h"

namespace ov::sim {

// Everything a fixture describes: the companies, which one is in front, the licence mode.
struct Books {
  std::vector<std::unique_ptr<Company>> companies;
  std::string current;  // "" when no company is in front
  bool educational = false;
};

// Builds the books of a fixture (shape in tools/tally_sim/README.md). Throws std::runtime_error on a
// malformed fixture: a company without a name, a current company that is not listed, a voucher
// whose XML does not parse.
Books books_from_fixture(const Json& fixture);

// The last day of the year that starts on `from` (20240401 -> 20250331).
std::string year_end(const std::string& from_yyyymmdd);

// Every field of a company, as the control API and TallySimulator::books return it.
Json company_to_json(const Company& company);

}  // namespace ov::sim
