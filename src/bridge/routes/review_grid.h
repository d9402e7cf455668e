#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/store.h"
#include "pipeline/dedupe.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/learned_ledgers.h"
#include "tally/records.h"
#include "util/json.h"
#include "voucher/transaction.h"

namespace ov::bridge {

// The pieces of the review and import replies, built from plain values: no TallyPrime, no lock.

// The valid rows among `rows`, in order.
std::vector<voucher::Transaction> valid_rows(const std::vector<voucher::Transaction>& rows);

// The review grid of /api/prepare: one row per statement row in order, and the counts.
struct ReviewGrid {
  Json rows = Json::array();
  Json summary = Json::object();  // total, valid, duplicates, invalid, ready
};

// Marks duplicates against the Day Book keys, the local import record and the statement's own
// earlier rows, and proposes a voucher type and ledger for every valid row from the company's
// lessons, else the rules and `known`. Each row says where its proposal came from (`source`,
// `sourceText`), the group a new ledger of the proposed name would go under (`newLedgerGroup`),
// the group of a ledger the user names for it (`partyGroup`) and its cheque or reference number
// (`reference`); a learned one also names its `lesson` {core, isDebit} and what the rules
// would propose instead (`rules`: {ledger, voucherType, source, sourceText}).
ReviewGrid review_grid(const std::vector<voucher::Transaction>& rows, const pipeline::KeySet& daybook,
                       const app::ImportedKeys& local, const pipeline::KnownLedgers& known,
                       const pipeline::LearnedLedgers& learned = pipeline::LearnedLedgers::none());

// A lesson as the window shows it: {core, isDebit, direction, ledger, voucherType, count, last,
// sourceText}.
Json lesson_json(const app::Lesson& lesson);

// The voucher-type names the grid offers: those read, or the four base types when none were.
Json voucher_type_names(const std::vector<tally::VoucherTypeEntry>& types);
// Each offered type's name with its parent ("" when none), as an object.
Json voucher_type_parents(const std::vector<tally::VoucherTypeEntry>& types);

// The first 10 of `new_rows` as {date (YYYYMMDD), narration, amount, type ("Payment" for a
// debit, else "Receipt")}.
Json preview_sample(const std::vector<voucher::Transaction>& new_rows);

// The bank ledger and then the contra ledger, as sent, that are not among `ledgers` (all
// compared trimmed and in lower case).
std::vector<std::string> missing_ledgers(std::string_view bank_ledger, std::string_view contra_ledger,
                                         const std::vector<tally::LedgerEntry>& ledgers);

}  // namespace ov::bridge
