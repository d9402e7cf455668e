#include "pipeline/known_ledgers.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "pipeline/mapping_rules.h"
#include "pipeline/text_fold.h"
#include "util/text.h"

namespace ov::pipeline {
namespace {

constexpr size_t kMinSearchableChars = 5;
constexpr size_t kMinDistinctiveWordChars = 4;

// Words in the Unicode sense, so that a name in any script splits the same way.
const pcre2_code* word_pattern() {
  static const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\w+"), PCRE2_ZERO_TERMINATED,
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr),
        &pcre2_code_free);
  }();
  return code.get();
}

bool is_generic_word(std::string_view word) {
  return std::find(GENERIC_LEDGER_WORDS.begin(), GENERIC_LEDGER_WORDS.end(), word) != GENERIC_LEDGER_WORDS.end();
}

bool is_ascii_alnum_lower(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// True when `word` starts a word of `lower` (nothing a-z or 0-9 right before it).
bool starts_a_word(std::string_view lower, std::string_view word) {
  for (size_t at = lower.find(word); at != std::string_view::npos; at = lower.find(word, at + 1))
    if (at == 0 || !is_ascii_alnum_lower(lower[at - 1])) return true;
  return false;
}

// The groups a group lies in, itself first, by comparison form; a cycle ends the walk.
class GroupTree {
 public:
  explicit GroupTree(const tally::GroupParents& parents) {
    parent_of_.reserve(parents.size());
    for (const auto& [name, parent] : parents) parent_of_.emplace(name_key(name), name_key(parent));
  }

  std::vector<std::string> lineage(std::string_view group) const {
    std::vector<std::string> out;
    std::string current = name_key(group);
    while (!current.empty() && std::find(out.begin(), out.end(), current) == out.end()) {
      out.push_back(current);
      auto it = parent_of_.find(current);
      if (it == parent_of_.end()) break;
      current = it->second;
    }
    return out;
  }

 private:
  std::unordered_map<std::string, std::string> parent_of_;
};

}  // namespace

bool is_distinctive(std::string_view name) {
  const std::string lower = fold_lower(name);
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(word_pattern(), nullptr), &pcre2_match_data_free);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(lower.data());
  PCRE2_SIZE start = 0;
  while (start < lower.size() &&
         pcre2_match(word_pattern(), subject, lower.size(), start, 0, match.get(), nullptr) > 0) {
    const PCRE2_SIZE* span = pcre2_get_ovector_pointer(match.get());
    std::string_view word(lower.data() + span[0], span[1] - span[0]);
    if (char_count(word) >= kMinDistinctiveWordChars && !is_generic_word(word)) return true;
    start = span[1];
  }
  return false;
}

KnownLedgers::KnownLedgers(std::vector<std::string> names) : names_(std::move(names)) {
  by_lower_name_.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    std::string lower = fold_lower(names_[i]);
    std::string_view key = util::trim_spaces(lower);
    size_t chars = char_count(key);
    if (chars >= kMinSearchableChars && is_distinctive(names_[i])) {
      int id = searchable_.add(key);
      if (static_cast<size_t>(id) == pattern_ledger_.size()) {  // a new pattern, not a repeat
        pattern_ledger_.push_back(i);
        pattern_chars_.push_back(chars);
      }
    }
    by_lower_name_.try_emplace(std::move(lower), i);
  }
  searchable_.build();
}

KnownLedgers::KnownLedgers(const std::vector<tally::LedgerEntry>& ledgers, const tally::GroupParents& group_parents)
    : KnownLedgers([&] {
        std::vector<std::string> names;
        names.reserve(ledgers.size());
        for (const auto& ledger : ledgers) names.push_back(ledger.name);
        return names;
      }()) {
  index_own_ledgers(ledgers, group_parents);
}

void KnownLedgers::index_own_ledgers(const std::vector<tally::LedgerEntry>& ledgers,
                                     const tally::GroupParents& group_parents) {
  const GroupTree tree(group_parents);
  std::array<std::array<std::string, 2>, RULES.size()> homes;  // [rule][is_debit], comparison form
  for (size_t r = 0; r < RULES.size(); ++r) homes[r] = {name_key(RULES[r].group_in), name_key(RULES[r].group_out)};
  for (size_t i = 0; i < ledgers.size(); ++i) {
    const std::string lower = fold_lower(ledgers[i].name);
    std::vector<std::string> lineage;  // worked out for the first rule whose word the name holds
    for (size_t r = 0; r < RULES.size(); ++r) {
      std::vector<std::string_view> words;
      for (std::string_view w : RULES[r].ledger_words)
        if (starts_a_word(lower, w)) words.push_back(w);
      if (words.empty()) continue;
      if (lineage.empty()) lineage = tree.lineage(ledgers[i].parent);
      for (int debit = 0; debit < 2; ++debit)
        if (std::find(lineage.begin(), lineage.end(), homes[r][debit]) != lineage.end())
          own_[r][debit].push_back({i, words});
    }
  }
}

const std::string* KnownLedgers::own_ledger_for(size_t rule, bool is_debit, std::string_view normalized_narration) const {
  if (rule >= own_.size()) return nullptr;
  const std::vector<Fit>& fits = own_[rule][is_debit ? 1 : 0];
  if (fits.size() == 1) return &names_[fits.front().ledger];
  for (const Fit& fit : fits)
    for (std::string_view word : fit.words)
      if (starts_a_word(normalized_narration, word)) return &names_[fit.ledger];
  return nullptr;
}

const std::string* KnownLedgers::find_by_name(std::string_view name) const {
  auto it = by_lower_name_.find(fold_lower(name));
  return it == by_lower_name_.end() ? nullptr : &names_[it->second];
}

const std::string* KnownLedgers::find_in(std::string_view text) const {
  const size_t none = pattern_ledger_.size();
  size_t best = none;
  searchable_.search(text, [&](int id, size_t end) {
    size_t begin = end - searchable_.length(id);
    if (begin > 0 && is_ascii_alnum_lower(text[begin - 1])) return true;
    if (end < text.size() && is_ascii_alnum_lower(text[end])) return true;
    auto pattern = static_cast<size_t>(id);
    if (best == none || pattern_chars_[pattern] > pattern_chars_[best] ||
        (pattern_chars_[pattern] == pattern_chars_[best] && pattern_ledger_[pattern] < pattern_ledger_[best]))
      best = pattern;
    return true;
  });
  return best == none ? nullptr : &names_[pattern_ledger_[best]];
}

}  // namespace ov::pipeline
