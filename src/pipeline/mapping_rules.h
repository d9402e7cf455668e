#pragma once

#include <array>
#include <span>
#include <string_view>

namespace ov::pipeline {

// The voucher types offered when the company's own cannot be read, in this order.
extern const std::array<std::string_view, 4> VOUCHER_TYPES;

// The ledger of rows that no rule and no known ledger placed.
inline constexpr std::string_view DEFAULT_LEDGER = "Suspense";
// Where a new ledger for a payment to, or a receipt from, a party goes.
inline constexpr std::string_view PARTY_GROUP_OUT = "Sundry Creditors";
inline constexpr std::string_view PARTY_GROUP_IN = "Sundry Debtors";
// Where a new DEFAULT_LEDGER goes.
inline constexpr std::string_view SUSPENSE_GROUP = "Suspense A/c";

// One row of the keyword table: the first rule, in table order, with a keyword occurring
// anywhere in a row's normalized narration decides the row's category and voucher type.
//
// A rule names an account (charges, interest, rent...) or only the way the money moved (a
// transfer, a cheque, a card): the second kind is a placeholder, which a party ledger named in
// the narration always beats. An account rule first looks for the company's own ledger for it:
// one under the rule's group whose name holds one of its `ledger_words`.
struct MappingRule {
  std::span<const std::string_view> keywords;  // lower case, matched as plain substrings
  std::string_view money_out;                  // category of a debit (money left the bank)
  std::string_view money_in;                   // category of a credit
  std::string_view voucher_type;               // "" means "Payment" out, "Receipt" in
  std::string_view topic;                      // what the rows are, as the review says it
  bool placeholder;                            // the category says how, not what for
  // Lower case, each matched at the start of a word of the ledger's name; empty for a placeholder.
  std::span<const std::string_view> ledger_words;
  std::string_view group_out;                  // where the company's ledger for a debit sits,
  std::string_view group_in;                   // and for a credit; a new one goes there too
};

extern const std::array<MappingRule, 13> RULES;

// Words that say nothing about whom a ledger is for; a ledger name made only of these, or of
// words of three characters or fewer, is never looked for in a narration.
extern const std::array<std::string_view, 15> GENERIC_LEDGER_WORDS;

}  // namespace ov::pipeline
