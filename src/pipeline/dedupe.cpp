#include "pipeline/dedupe.h"

#include <functional>

#include "tally/xml_escape.h"
#include "util/money.h"

namespace ov::pipeline {
namespace {

bool is_core_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

size_t DuplicateKeyHash::operator()(const DuplicateKey& key) const {
  std::hash<std::string> hash;
  size_t h = hash(key.date);
  h ^= hash(key.amount) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= hash(key.narration) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::string narration_core(std::string_view narration) {
  std::string core;
  core.reserve(narration.size());
  bool gap = false;  // a separator is owed before the next kept character
  for (char raw : narration) {
    char c = (raw >= 'A' && raw <= 'Z') ? char(raw - 'A' + 'a') : raw;
    if (!is_core_char(c)) {
      gap = !core.empty();
      continue;
    }
    if (gap) core.push_back(' ');
    gap = false;
    core.push_back(c);
  }
  return core;
}

DuplicateKey make_key(std::string_view date, double amount, std::string_view narration) {
  return {std::string(date), util::paise_text(amount), narration_core(narration)};
}

DuplicateKey row_key(const voucher::Transaction& row) {
  return make_key(row.date.value_or(""), row.amount, tally::clean_text(row.narration));
}

KeySet daybook_keys(const std::vector<tally::DaybookEntry>& vouchers) {
  KeySet keys;
  keys.reserve(vouchers.size());
  for (const tally::DaybookEntry& v : vouchers) {
    keys.insert(make_key(v.date, v.amount, v.narration));
    // Which line is the bank's the Day Book does not say: a row may match any. Setting aside a
    // row that is new only asks the user to tick it; posting one that is in the books doubles it.
    for (double line : v.line_amounts) keys.insert(make_key(v.date, line, v.narration));
  }
  return keys;
}

NewAndDuplicate split_new_and_duplicate(const std::vector<voucher::Transaction>& transactions,
                                        const KeySet& existing_keys) {
  NewAndDuplicate split;
  KeySet taken;
  taken.reserve(transactions.size());
  for (const voucher::Transaction& row : transactions) {
    if (!row.valid) continue;
    DuplicateKey key = row_key(row);
    if (existing_keys.contains(key) || taken.contains(key)) {
      split.duplicates.push_back(row);
    } else {
      taken.insert(std::move(key));
      split.new_rows.push_back(row);
    }
  }
  return split;
}

}  // namespace ov::pipeline
