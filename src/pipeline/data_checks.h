#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "diagnosis/diagnose.h"
#include "tally/records.h"
#include "voucher/envelopes.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

// Groups (lower case) under which a bank ledger must sit.
inline constexpr std::array<std::string_view, 3> BANK_GROUPS = {"bank accounts", "bank od a/c", "bank occ a/c"};
// The group of the particulars ledgers the connector creates.
inline constexpr std::string_view NEW_LEDGER_GROUP = "Suspense A/c";
// The group of a bank ledger the connector creates.
inline constexpr std::string_view NEW_BANK_GROUP = "Bank Accounts";
// Voucher types (lower case) that every company has.
inline constexpr std::array<std::string_view, 4> BASE_VOUCHER_TYPES = {"payment", "receipt", "contra", "journal"};

// True when `group` (trimmed) is one of `targets` (lower case) or lies beneath one, walking up
// `parents` with names looked up regardless of letter case and trimmed. An empty name or a
// name met before (a cycle in the group tree) ends the walk with false.
bool under(std::string_view group, const tally::GroupParents& parents,
            std::span<const std::string_view> targets = BANK_GROUPS);

// The group the user chose for each ledger to create, by ledger name as sent.
using LedgerGroups = std::unordered_map<std::string, std::string>;

// What the data checks found: issues, and the ledgers to create before the vouchers (the bank
// ledger first when it is one of them).
struct DataCheckResult {
  std::vector<diagnosis::Issue> issues;
  std::vector<voucher::LedgerToCreate> ledgers_to_create;
};

// Everything about `rows` (the rows about to be imported) that is known to fail before anything
// reaches TallyPrime, checked in this order: the bank ledger exists (or will be created) and
// sits under a bank group; no row uses it as particulars; no row is dated before `books_from`
// nor after `latest` (both YYYYMMDD or "" for no limit); voucher types exist; particulars
// ledgers exist (or will be created under the group `groups` names for them, else
// NEW_LEDGER_GROUP); narrations that will be cleaned.
// `group_parents` and `voucher_types` may be empty (unknown), which skips the checks that need
// them. Row numbers in issues are Sr numbers.
DataCheckResult data_checks(const std::vector<voucher::Transaction>& rows, std::string_view bank_ledger,
                            const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& group_parents,
                            const std::vector<std::string>& voucher_types, std::string_view books_from,
                            bool auto_create, const LedgerGroups& groups = {}, std::string_view latest = "");

// The last date a statement row may carry, a year from `today` (YYYYMMDD; "" for a date that
// is none): a bank statement holds no transactions later than that, so a later date was
// misread or mistyped.
std::string latest_row_date(std::string_view today);

}  // namespace ov::pipeline
