#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tally/register_reading.h"

namespace ov::books {

// How many vouchers of `reading` name each of `ledgers` on a ledger line, names compared as
// TallyPrime compares them (letter case and surrounding blanks aside); the vouchers whose remote
// id is in `leaving_out` do not count. Keyed by the names as given; a name no voucher uses
// counts 0.
std::map<std::string, int> vouchers_using(const tally::RegisterReading& reading, const std::vector<std::string>& ledgers,
                                          const std::set<std::string>& leaving_out = {});

}  // namespace ov::books
