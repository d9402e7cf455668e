#pragma once

#include <span>

namespace ov::sim {

// A master every new TallyPrime company starts with; parent "" means a primary group.
struct PredefinedMaster {
  const char* name;
  const char* parent;
};

// TallyPrime's predefined groups, primary groups first.
std::span<const PredefinedMaster> predefined_groups();
// Its predefined voucher types; each one's parent is itself.
std::span<const PredefinedMaster> predefined_voucher_types();
// The ledgers a new company holds ("Cash", "Profit & Loss A/c").
std::span<const PredefinedMaster> predefined_ledgers();

// The groups under which a ledger may carry bank allocations.
std::span<const char* const> bank_groups();

}  // namespace ov::sim
