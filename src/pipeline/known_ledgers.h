#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pipeline/mapping_rules.h"
#include "pipeline/pattern_set.h"
#include "tally/records.h"

namespace ov::pipeline {

// True when the ledger name says whom it is for: some word of the lower-cased name (words are
// runs of letters, digits and "_") has more than three characters and is not one of
// GENERIC_LEDGER_WORDS. "Acme Traders" is distinctive; "Test Bank" and "Savings Account" are not.
bool is_distinctive(std::string_view name);

// The company's ledger names, indexed once so that each narration is searched in one pass
// whatever the number of ledgers. Immutable after construction; safe to share between threads.
class KnownLedgers {
 public:
  // No known ledgers: nothing is ever found.
  KnownLedgers() = default;
  // `names` in the company's order, which breaks ties between equally good matches. Without
  // their groups no ledger is the company's own for a rule (see own_ledger_for).
  explicit KnownLedgers(std::vector<std::string> names);
  // The ledgers with their groups, and the group tree (group -> parent) that places them.
  KnownLedgers(const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& group_parents);

  bool empty() const { return names_.empty(); }
  const std::vector<std::string>& names() const { return names_; }

  // The first known name equal to `name` regardless of letter case, or nullptr.
  const std::string* find_by_name(std::string_view name) const;

  // The distinctive name of at least 5 characters (lower-cased and trimmed) that occurs in
  // `normalized_narration` with no letter a-z or digit right before or after it; the longest
  // wins, then the one listed first. nullptr when none occurs. The narration must already be
  // in the normal form of norm.
  const std::string* find_in(std::string_view normalized_narration) const;

  // The company's own ledger for rule `rule` (an index in RULES) and this direction: of the
  // ledgers under the rule's group whose name holds one of its ledger words, the only one, or
  // else the first whose word occurs in `normalized_narration`; nullptr when none fits or the
  // choice is left open.
  const std::string* own_ledger_for(size_t rule, bool is_debit, std::string_view normalized_narration) const;

 private:
  struct Fit {
    size_t ledger;          // index in names_
    std::vector<std::string_view> words;  // the rule's ledger words its name holds
  };
  void index_own_ledgers(const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& group_parents);

  std::vector<std::string> names_;
  std::unordered_map<std::string, size_t> by_lower_name_;  // lower-cased name -> first index
  PatternSet searchable_;                // the searchable names, lower-cased and trimmed
  std::vector<size_t> pattern_ledger_;   // pattern id -> index of the first name giving it
  std::vector<size_t> pattern_chars_;    // pattern id -> its length in characters
  std::array<std::array<std::vector<Fit>, 2>, RULES.size()> own_;  // [rule][is_debit]: company order
};

}  // namespace ov::pipeline
