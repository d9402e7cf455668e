#include "pipeline/mapping.h"

#include <cmath>

#include "pipeline/learned_ledgers.h"
#include "pipeline/pattern_set.h"
#include "pipeline/text_fold.h"
#include "util/text.h"
#include "voucher/field_parsing.h"
#include "voucher/normalize.h"

namespace ov::pipeline {
namespace {

// Every keyword of RULES in one search; a keyword's id leads to the first rule holding it.
struct RuleKeywords {
  PatternSet keywords;
  std::vector<int> rule_of;

  RuleKeywords() {
    for (size_t rule = 0; rule < RULES.size(); ++rule)
      for (std::string_view keyword : RULES[rule].keywords)
        if (static_cast<size_t>(keywords.add(keyword)) == rule_of.size()) rule_of.push_back(static_cast<int>(rule));
    keywords.build();
  }
};

// Index in RULES of the first rule with a keyword in `normalized`, or -1.
int first_matching_rule(std::string_view normalized) {
  static const RuleKeywords table;
  int first = -1;
  table.keywords.search(normalized, [&](int id, size_t) {
    int rule = table.rule_of[static_cast<size_t>(id)];
    if (first < 0 || rule < first) first = rule;
    return first != 0;
  });
  return first;
}

std::string_view by_direction(bool is_debit) { return is_debit ? "Payment" : "Receipt"; }

void apply_row_edits(const RowEdit& edit, voucher::Transaction& row) {
  if (edit.narration) row.narration = *edit.narration;
  if (!edit.date.empty())
    if (std::optional<std::string> date = voucher::parse_date(edit.date)) row.date = std::move(*date);
  if (edit.amount && std::isfinite(*edit.amount) && *edit.amount > 0 && *edit.amount < voucher::MAX_AMOUNT)
    row.amount = *edit.amount;
}

std::string chosen_ledger(const RowEdit* edit, const Suggestion& suggestion, std::string_view default_ledger) {
  std::string_view ledger = (edit && !edit->ledger.empty()) ? std::string_view(edit->ledger)
                            : !suggestion.ledger.empty()    ? std::string_view(suggestion.ledger)
                                                            : default_ledger;
  ledger = util::trim(ledger);
  return std::string(ledger.empty() ? default_ledger : ledger);
}

std::string chosen_voucher_type(const RowEdit* edit, const Suggestion& suggestion) {
  std::string_view type = util::trim((edit && !edit->voucher_type.empty()) ? edit->voucher_type : suggestion.voucher_type);
  return type.empty() ? suggestion.voucher_type : std::string(type);
}

}  // namespace

std::string source_text(const Suggestion& suggestion) {
  const std::string_view topic =
      suggestion.rule >= 0 ? RULES[static_cast<size_t>(suggestion.rule)].topic : std::string_view("these rows");
  switch (suggestion.source) {
    case ProposalSource::learned:
      return "learned from " + std::to_string(suggestion.learned_from) +
             (suggestion.learned_from == 1 ? " earlier row" : " earlier rows");
    case ProposalSource::own_ledger: return "your ledger for " + std::string(topic);
    case ProposalSource::rule: return "new ledger for " + std::string(topic);
    case ProposalSource::ledger_in_narration: return "named in the narration";
    case ProposalSource::fallback: break;
  }
  return "no rule fits";
}

std::string_view source_name(ProposalSource source) {
  switch (source) {
    case ProposalSource::learned: return "learned";
    case ProposalSource::own_ledger:
    case ProposalSource::rule: return "rule";
    case ProposalSource::ledger_in_narration: return "ledger";
    case ProposalSource::fallback: break;
  }
  return "default";
}

std::string_view new_ledger_group(const Suggestion& suggestion, bool is_debit) {
  const MappingRule* rule = suggestion.rule >= 0 ? &RULES[static_cast<size_t>(suggestion.rule)] : nullptr;
  if (!rule || rule->placeholder) return SUSPENSE_GROUP;
  return is_debit ? rule->group_out : rule->group_in;
}

std::string_view party_ledger_group(const Suggestion& suggestion, bool is_debit) {
  const MappingRule* rule = suggestion.rule >= 0 ? &RULES[static_cast<size_t>(suggestion.rule)] : nullptr;
  if (!rule || rule->placeholder) return is_debit ? PARTY_GROUP_OUT : PARTY_GROUP_IN;
  return is_debit ? rule->group_out : rule->group_in;
}

void to_json(Json& j, const Suggestion& suggestion) {
  j = Json{{"ledger", suggestion.ledger}, {"voucherType", suggestion.voucher_type}, {"category", suggestion.category}};
}

std::string norm(std::string_view narration) {
  std::string lower = fold_lower(narration);
  std::string out;
  out.reserve(lower.size());
  bool in_space = false;
  for (size_t i = 0; i < lower.size();) {
    char32_t c;
    size_t n = decode_char(lower, i, &c);
    if (util::is_space_char(c)) {
      if (!in_space) out.push_back(' ');
      in_space = true;
    } else {
      out.append(lower, i, n);
      in_space = false;
    }
    i += n;
  }
  return out;
}

std::optional<std::string> best_ledger_match(std::string_view proposed, std::string_view normalized_narration,
                                              const KnownLedgers& known_ledgers) {
  if (const std::string* same = known_ledgers.find_by_name(proposed)) return *same;
  if (const std::string* found = known_ledgers.find_in(normalized_narration)) return *found;
  return std::nullopt;
}

Suggestion suggest(std::string_view narration, bool is_debit, const KnownLedgers& known_ledgers) {
  const std::string normalized = norm(narration);
  Suggestion suggestion;
  suggestion.rule = first_matching_rule(normalized);
  const MappingRule* rule = suggestion.rule >= 0 ? &RULES[static_cast<size_t>(suggestion.rule)] : nullptr;
  if (rule) {
    suggestion.category = is_debit ? rule->money_out : rule->money_in;
    suggestion.voucher_type = rule->voucher_type.empty() ? by_direction(is_debit) : rule->voucher_type;
    suggestion.ledger = suggestion.category;
    suggestion.source = ProposalSource::rule;
  } else {
    suggestion.voucher_type = by_direction(is_debit);
    suggestion.ledger = DEFAULT_LEDGER;
  }
  if (known_ledgers.empty()) return suggestion;
  const auto use = [&](const std::string& ledger, ProposalSource source) {
    suggestion.ledger = ledger;
    suggestion.source = source;
    return suggestion;
  };
  if (rule && !rule->placeholder) {
    if (const std::string* same = known_ledgers.find_by_name(suggestion.ledger))
      return use(*same, ProposalSource::own_ledger);
    if (const std::string* own = known_ledgers.own_ledger_for(static_cast<size_t>(suggestion.rule), is_debit, normalized))
      return use(*own, ProposalSource::own_ledger);
  }
  if (const std::string* found = known_ledgers.find_in(normalized)) return use(*found, ProposalSource::ledger_in_narration);
  if (const std::string* same = known_ledgers.find_by_name(suggestion.ledger))
    return use(*same, rule ? ProposalSource::own_ledger : ProposalSource::fallback);
  return suggestion;
}

std::vector<voucher::Transaction> apply_mapping(const std::vector<voucher::Transaction>& transactions,
                                                const MappingEdits& mapping, const KnownLedgers& known_ledgers,
                                                std::string_view default_ledger,
                                                const VoucherTypes& voucher_types,
                                                const LearnedLedgers* learned) {
  std::vector<voucher::Transaction> rows;
  rows.reserve(transactions.size());
  for (const voucher::Transaction& source : transactions) {
    auto found = mapping.find(source.index);
    const RowEdit* edit = found == mapping.end() ? nullptr : &found->second;
    if (edit && !edit->include) continue;
    voucher::Transaction row = source;
    if (edit) apply_row_edits(*edit, row);
    const bool is_debit = row.is_debit.value_or(false);
    Suggestion suggestion = learned ? propose(row.narration, is_debit, known_ledgers, *learned).best()
                                     : suggest(row.narration, is_debit, known_ledgers);
    row.ledger = chosen_ledger(edit, suggestion, default_ledger);
    row.voucher_type = voucher_types.company_name(chosen_voucher_type(edit, suggestion));
    const std::string base = voucher_types.base(row.voucher_type);
    if (base == "Payment") row.is_debit = true;
    if (base == "Receipt") row.is_debit = false;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace ov::pipeline
