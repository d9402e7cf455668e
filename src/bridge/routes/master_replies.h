#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "books/ledger_edits.h"
#include "tally/records.h"
#include "util/json.h"

namespace ov::bridge {

// How many of TallyPrime's vouchers the window's read-only list shows, newest first.
inline constexpr size_t NEWEST_VOUCHERS = 300;

// True when `selected` is not empty and is not, letter for letter, one of `companies`.
bool selection_missing(const std::string& selected, const std::vector<tally::CompanyEntry>& companies);

// The company list's warning about a selection that is no longer open; "" when not missing.
std::string selection_warning(const std::string& selected, bool missing);

// The `limit` newest of `vouchers` (by their YYYYMMDD text; those of one date keep TallyPrime's
// order) as the window lists them: {date (DD-MM-YYYY), narration, amount (2 decimals)}.
Json newest_vouchers(std::vector<tally::DaybookEntry> vouchers, size_t limit = NEWEST_VOUCHERS);

// The answer to a ledger save TallyPrime was asked for: ok true with `message` ("Ledger
// created." or "Ledger updated.") when the ledger list read back shows it, else ok false with
// `error` (TallyPrime's refusal or what the read-back showed); then the reply record's members
// as TallyPrime gave them.
Json ledger_save_answer(const books::LedgerSave& save, const books::LedgerSaved& saved);

// True when TallyPrime took a master write: one object created or altered, no error, no
// exception, no line error.
bool master_accepted(const tally::MasterResult& result);

// The note beside a list shown without TallyPrime's answer: the non-empty `reasons`
// (no_answer_text of each read) joined with a space; "" when every read answered.
std::string list_note(const std::vector<std::string>& reasons);

}  // namespace ov::bridge
