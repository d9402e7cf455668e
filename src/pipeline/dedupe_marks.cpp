#include "pipeline/dedupe_context.h"

#include <algorithm>

namespace ov::pipeline {
namespace {

bool is_tally_date_text(std::string_view s) {
  return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<DateRange> date_range(const std::vector<voucher::Transaction>& rows) {
  std::optional<DateRange> range;
  for (const voucher::Transaction& row : rows) {
    if (!row.date || row.date->empty()) continue;
    if (!range) {
      range = DateRange{*row.date, *row.date};
    } else {
      range->from = std::min(range->from, *row.date);
      range->to = std::max(range->to, *row.date);
    }
  }
  return range;
}

std::string fmt_display_date(std::optional<std::string_view> text) {
  if (!text) return "";
  if (!is_tally_date_text(*text)) return std::string(*text);
  std::string_view s = *text;
  std::string out;
  out.reserve(10);
  out.append(s.substr(6, 2)).append("-").append(s.substr(4, 2)).append("-").append(s.substr(0, 4));
  return out;
}

std::string fingerprint(const DuplicateKey& key) {
  std::string out;
  out.reserve(key.date.size() + key.amount.size() + key.narration.size() + 2);
  out.append(key.date).append("|").append(key.amount).append("|").append(key.narration);
  return out;
}

std::vector<DuplicateMark> duplicate_marks(const std::vector<voucher::Transaction>& rows, const KeySet& daybook,
                                           const app::ImportedKeys& local) {
  std::vector<DuplicateMark> marks(rows.size());
  KeySet earlier;  // keys of the valid rows that were not duplicates
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].valid) continue;
    DuplicateKey key = row_key(rows[i]);
    if (daybook.contains(key)) {
      marks[i].source = FOUND_IN_TALLY;
    } else if (auto it = local.find(fingerprint(key)); it != local.end()) {
      marks[i] = {std::string(FOUND_SENT_BEFORE), it->second};
    } else if (earlier.contains(key)) {
      marks[i].source = FOUND_IN_STATEMENT;
    } else {
      earlier.insert(std::move(key));
    }
  }
  return marks;
}

KeySet import_known_keys(const std::vector<voucher::Transaction>& rows, const KeySet& daybook,
                         const app::ImportedKeys& local, bool skip_duplicates) {
  if (!skip_duplicates) return {};
  KeySet known = daybook;
  for (const voucher::Transaction& row : rows) {
    DuplicateKey key = row_key(row);
    if (local.contains(fingerprint(key))) known.insert(std::move(key));
  }
  return known;
}

}  // namespace ov::pipeline
