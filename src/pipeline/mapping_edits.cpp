#include "pipeline/mapping_edits.h"

#include <charconv>

#include "tally/xml_escape.h"
#include "voucher/field_parsing.h"

namespace ov::pipeline {
namespace {

// The index written as decimal text exactly as the grid writes it, so "03" or "+3" are not 3.
std::optional<int> index_of_key(const std::string& key) {
  if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  int index = 0;
  auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
  if (error != std::errc() || end != key.data() + key.size() || index < 0) return std::nullopt;
  return index;
}

std::optional<std::string> text_of(const Json& edit, const char* key) {
  auto it = edit.find(key);
  if (it == edit.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

std::optional<double> amount_of(const Json& edit) {
  auto it = edit.find("amount");
  if (it == edit.end()) return std::nullopt;
  if (it->is_number()) return voucher::parse_amount(*it);
  if (it->is_string() && !it->get_ref<const std::string&>().empty()) return voucher::parse_amount(*it);
  return std::nullopt;
}

RowEdit row_edit_of(const Json& edit) {
  RowEdit row;
  auto include = edit.find("include");
  if (include != edit.end() && include->is_boolean() && !include->get<bool>()) row.include = false;
  // Texts that go to TallyPrime are kept as it will hold them, so lookups, creation and the
  // records all see the same name.
  row.narration = text_of(edit, "narration");
  if (row.narration) row.narration = tally::clean_text(*row.narration);
  row.date = text_of(edit, "date").value_or("");
  row.amount = amount_of(edit);
  row.ledger = tally::clean_text(text_of(edit, "ledger").value_or(""));
  row.voucher_type = tally::clean_text(text_of(edit, "voucherType").value_or(""));
  return row;
}

}  // namespace

MappingEdits mapping_edits_from_json(const Json& mapping) {
  MappingEdits edits;
  if (!mapping.is_object()) return edits;
  for (const auto& [key, value] : mapping.items()) {
    std::optional<int> index = index_of_key(key);
    if (index && value.is_object()) edits[*index] = row_edit_of(value);
  }
  return edits;
}

}  // namespace ov::pipeline
