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
  own_ledger,           // a rule of RULES matched and the company has a ledger for it
  rule,                 // a rule of RULES gave the category, a ledger the company lacks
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
  int rule = -1;         // the index in RULES of the rule that matched, -1 for none
};

// What the review grid says of where a proposal came from: "learned from 12 earlier rows",
// "your ledger for bank charges", "new ledger for transfers", "named in the narration" or
// "no rule fits".
std::string source_text(const Suggestion& suggestion);
// "learned", "rule" (own_ledger too), "ledger" or "default".
std::string_view source_name(ProposalSource source);

// The group a new ledger of the proposed name would go under: the matched account rule's group
// for the row's direction; SUSPENSE_GROUP for a placeholder's category ("Bank Transfer" gathers
// many payees and clears into their ledgers later) and for DEFAULT_LEDGER.
std::string_view new_ledger_group(const Suggestion& suggestion, bool is_debit);

// The group a ledger the user names for the row would go under: a party group ("Sundry
// Creditors" for money out, "Sundry Debtors" for money in) unless an account rule matched, whose
// group it is then.
std::string_view party_ledger_group(const Suggestion& suggestion, bool is_debit);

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
// else "Payment" for money out and "Receipt" for money in). The ledger, of the known ones
// first: for an account rule the company's ledger named as the category, else its own ledger
// for the rule (KnownLedgers::own_ledger_for); then a distinctive ledger named in the narration;
// then the category (the company's spelling when it has it), or DEFAULT_LEDGER when no rule
// matched. A party named in the narration so beats a placeholder rule and Suspense. The
// company's lessons are not consulted here (see propose()).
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
