#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pipeline/known_ledgers.h"
#include "pipeline/mapping_edits.h"
#include "pipeline/mapping_rules.h"
#include "pipeline/voucher_types.h"
#include "util/json.h"
#include "voucher/transaction.h"

namespace ov::pipeline {

class LearnedLedgers;

// Where a proposal came from.
enum class ProposalSource {
  learned,              // a lesson of the company (see learned_ledgers.h)
  rule,                 // a rule of RULES gave the category
  ledger_in_narration,  // a company ledger named in the narration
  fallback,             // nothing matched: DEFAULT_LEDGER
};

// The proposal for one row of the review grid.
struct Suggestion {
  std::string ledger;
  std::string voucher_type;
  std::string category;  // the rule's category, "" when no rule matched
  ProposalSource source = ProposalSource::fallback;
  int learned_from = 0;  // for a learned proposal, how many confirmed rows taught it
};

// What the review grid says of where a proposal came from: "learned from 12 earlier rows",
// "rule: bank charges", "ledger name in narration" or "default".
std::string source_text(const Suggestion& suggestion);
// "learned", "rule", "ledger" or "default".
std::string_view source_name(ProposalSource source);

// {"ledger", "voucherType", "category"}, as the review grid shows it.
void to_json(Json& j, const Suggestion& suggestion);

// The narration's normal form: lower case, each run of white space replaced by one space, not
// trimmed.
std::string norm(std::string_view narration);

// The known ledger to use instead of `proposed`: the one named `proposed` regardless of case
// when there is one, else the best distinctive name found in `normalized_narration` (see
// KnownLedgers::find_in), else none. Always in the company's own spelling.
std::optional<std::string> best_ledger_match(std::string_view proposed, std::string_view normalized_narration,
                                              const KnownLedgers& known_ledgers);

// Proposes a voucher type and a ledger for a narration: the first rule of RULES with a
// keyword in the normalized narration gives the category and the type (the rule's own type,
// else "Payment" for money out and "Receipt" for money in); the ledger is the category, or
// DEFAULT_LEDGER when no rule matched, unless a known ledger fits better. The company's lessons
// are not consulted here (see propose()).
Suggestion suggest(std::string_view narration, bool is_debit, const KnownLedgers& known_ledgers = {});

// The rows to import: copies of `transactions`, in order, without those the user excluded,
// each carrying the user's edits of narration, date and amount, a `ledger` (edited, else
// suggested, else `default_ledger`) and a `voucher_type` (edited, else suggested) in the
// company's own name for it (Payment renamed "Bank Payment Voucher" gives that name). A voucher
// type whose base type (VoucherTypes::base) is "Payment" makes the row money out and one based
// on "Receipt" money in; other types keep the statement's direction. Rows without a direction are taken as money in for the suggestion. With
// `learned`, a row the user did not edit gets the company's lesson for it, as prepare proposed.
std::vector<voucher::Transaction> apply_mapping(const std::vector<voucher::Transaction>& transactions,
                                                const MappingEdits& mapping,
                                                const KnownLedgers& known_ledgers = {},
                                                std::string_view default_ledger = DEFAULT_LEDGER,
                                                const VoucherTypes& voucher_types = {},
                                                const LearnedLedgers* learned = nullptr);

}  // namespace ov::pipeline
