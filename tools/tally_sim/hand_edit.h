#pragma once

#include "company.h"
#include "util/json.h"

namespace ov::sim {

// Changes a stored voucher as a user would in TallyPrime's own voucher screen (see
// TallySimulator::edit_voucher for `changes`). Keeps its identity; throws std::invalid_argument
// on a change it cannot make.
void edit_by_hand(Company& company, Voucher& voucher, const Json& changes);

}  // namespace ov::sim
