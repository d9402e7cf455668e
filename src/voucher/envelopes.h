#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "voucher/transaction.h"

namespace ov::voucher {

// A ledger to create before the vouchers: (ledger name, parent group).
using LedgerToCreate = std::pair<std::string, std::string>;

// The import request, aimed at `company` (tally::append_import_start), creating the
// `ledgers_to_create` masters (tally::ledger_creation) and then one voucher per transaction, in
// order, between `bank_ledger` and the row's ledger (trimmed; `contra_ledger` when it has
// none). Every row must carry `date` and `is_debit`; std::invalid_argument otherwise.
std::string build_import_envelope(const std::vector<Transaction>& transactions, std::string_view company,
                                  std::string_view bank_ledger,
                                  std::string_view contra_ledger = "Suspense",
                                  std::string_view account_holder = "Account Holder",
                                  const std::vector<LedgerToCreate>& ledgers_to_create = {});

// The request, on one line, that replaces vouchers of `company` which the connector created:
// each row is written whole (TallyPrime replaces the whole voucher) between its `bank_ledger`
// and `ledger`, with ACTION "Alter". TallyPrime finds the voucher by its REMOTEID alone and
// would create a second voucher without one, so every row must carry `remote_id`, `date` and
// `is_debit`; std::invalid_argument otherwise, before anything is built.
std::string build_alter_envelope(const std::vector<Transaction>& rows, std::string_view company,
                                 std::string_view account_holder = "Account Holder");

}  // namespace ov::voucher
