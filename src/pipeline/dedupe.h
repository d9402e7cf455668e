#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tally/records.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

// What makes two transactions the same: two rows are duplicates when all three parts are equal.
struct DuplicateKey {
  std::string date;       // YYYYMMDD as given
  std::string amount;     // fixed notation, two decimals
  std::string narration;  // the narration core
  bool operator==(const DuplicateKey&) const = default;
};

struct DuplicateKeyHash {
  size_t operator()(const DuplicateKey& key) const;
};

using KeySet = std::unordered_set<DuplicateKey, DuplicateKeyHash>;

// The narration lower-cased, each run of characters other than a-z and 0-9 replaced by one
// space, trimmed: punctuation, line breaks and non-ASCII letters only separate words.
std::string narration_core(std::string_view narration);

// The duplicate key of a transaction; `amount` is written with two decimals as
// util::paise_text writes it, independent of the locale.
DuplicateKey make_key(std::string_view date, double amount, std::string_view narration);

// The key of a normalized row from its date ("" when it has none), amount and narration as
// they are now, that is after any edits.
DuplicateKey row_key(const voucher::Transaction& row);

// The keys of the vouchers of a Day Book: each voucher under its largest amount and under every
// other amount its lines show (the bank's line of a payment less TDS is not the largest).
KeySet daybook_keys(const std::vector<tally::DaybookEntry>& vouchers);

struct NewAndDuplicate {
  std::vector<voucher::Transaction> new_rows;
  std::vector<voucher::Transaction> duplicates;
};

// Splits the valid rows, in input order, into new ones and duplicates: a row is a duplicate
// when its key is in `existing_keys` or equals the key of a row taken as new before it, so of
// several identical rows the first is new. Invalid rows are in neither list.
NewAndDuplicate split_new_and_duplicate(const std::vector<voucher::Transaction>& transactions,
                                        const KeySet& existing_keys);

}  // namespace ov::pipeline
