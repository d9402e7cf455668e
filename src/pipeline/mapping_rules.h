#pragma once

#include <array>
#include <span>
#include <string_view>

namespace ov::pipeline {

// The voucher types offered when the company's own cannot be read, in this order.
extern const std::array<std::string_view, 4> VOUCHER_TYPES;

// The ledger of rows that no rule and no known ledger placed.
inline constexpr std::string_view DEFAULT_LEDGER = "Suspense";

// One row of the keyword table: the first rule, in table order, with a keyword occurring
// anywhere in a row's normalized narration decides the row's category and voucher type.
struct MappingRule {
  std::span<const std::string_view> keywords;  // lower case, matched as plain substrings
  std::string_view money_out;                  // category of a debit (money left the bank)
  std::string_view money_in;                   // category of a credit
  std::string_view voucher_type;               // "" means "Payment" out, "Receipt" in
};

extern const std::array<MappingRule, 13> RULES;

// Words that say nothing about whom a ledger is for; a ledger name made only of these, or of
// words of three characters or fewer, is never looked for in a narration.
extern const std::array<std::string_view, 15> GENERIC_LEDGER_WORDS;

}  // namespace ov::pipeline
