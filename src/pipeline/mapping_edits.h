#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "util/json.h"

namespace ov::pipeline {

// The user's edits of one row of the review grid. Empty texts mean "not edited".
struct RowEdit {
  bool include = true;                   // false leaves the row out of the import
  std::optional<std::string> narration;  // replaces the narration; "" is a real edit
  std::string date;                      // replaces the date when parse_date reads it
  std::optional<double> amount;          // replaces the amount when finite and greater than 0
  std::string ledger;
  std::string voucher_type;
};

// Row index -> the edits of that row.
using MappingEdits = std::unordered_map<int, RowEdit>;

// Reads the grid's `mapping` object: members keyed by a row's index in decimal ("0", "1", ...),
// each an object with the optional keys `include`, `narration`, `date`, `amount`, `ledger` and
// `voucher_type`. Whatever does not fit is ignored rather than refused: a key that is not an
// index, a member that is not an object, a key of the wrong type (`include` counts only as
// the value false; texts may also be numbers, taken as their decimal text). `amount` is read
// with parse_amount; an empty text is no edit. Anything other than an object gives no edits.
MappingEdits mapping_edits_from_json(const Json& mapping);

}  // namespace ov::pipeline
