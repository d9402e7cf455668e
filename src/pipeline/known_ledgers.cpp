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
