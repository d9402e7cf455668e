#include "bridge/routes/review_grid.h"

#include <cmath>
#include <unordered_set>

#include "pipeline/dedupe_context.h"
#include "pipeline/mapping.h"
#include "pipeline/mapping_rules.h"
#include "pipeline/text_fold.h"
#include "util/money.h"

namespace ov::bridge {
namespace {

constexpr size_t SAMPLE_SIZE = 10;


std::string direction_of(const voucher::Transaction& row) {
  if (!row.valid || !row.is_debit) return "";
  return *row.is_debit ? "debit" : "credit";
}

void put_source(Json& j, const pipeline::Suggestion& suggestion) {
  j["source"] = pipeline::source_name(suggestion.source);
  j["sourceText"] = pipeline::source_text(suggestion);
}

Json lesson_key_json(const app::LessonKey& key) { return Json{{"core", key.core}, {"isDebit", key.is_debit}}; }

Json grid_row(const voucher::Transaction& row, const pipeline::DuplicateMark& mark, const pipeline::Proposal& proposal) {
  const pipeline::Suggestion& suggestion = proposal.best();
  const bool duplicate = !mark.source.empty();
  Json j = Json::object();
  j["index"] = row.index;
  j["srNo"] = row.index + 1;
  j["date"] = row.date ? pipeline::fmt_display_date(*row.date) : row.raw_date;
  j["tallyDate"] = row.date ? Json(*row.date) : Json();
  j["narration"] = row.narration;
  j["reference"] = row.reference;
  j["amount"] = row.valid ? util::round_paise(row.amount) : 0.0;
  j["direction"] = direction_of(row);
  j["voucherType"] = suggestion.voucher_type;
  j["ledger"] = suggestion.ledger;
  j["category"] = suggestion.category;
  const bool is_debit = row.is_debit.value_or(false);
  j["newLedgerGroup"] = row.valid ? std::string(pipeline::new_ledger_group(suggestion, is_debit)) : "";
  j["partyGroup"] = row.valid ? std::string(pipeline::party_ledger_group(suggestion, is_debit)) : "";
  if (row.valid) {
    put_source(j, suggestion);
  } else {
    j["source"] = "";
    j["sourceText"] = "";
  }
  j["lesson"] = proposal.lesson ? lesson_key_json(*proposal.lesson) : Json();
  if (proposal.learned) {
    Json rules{{"ledger", proposal.rules.ledger}, {"voucherType", proposal.rules.voucher_type}};
    put_source(rules, proposal.rules);
    j["rules"] = std::move(rules);
  } else {
    j["rules"] = Json();
  }
  j["duplicate"] = duplicate;
  j["dupSource"] = mark.source;
  j["dupWhen"] = mark.source == "local" ? mark.when : "";
  j["valid"] = row.valid;
  j["derived"] = row.derived;
  j["reason"] = row.reason;
  j["include"] = row.valid && !duplicate;
  return j;
}

}  // namespace

std::vector<voucher::Transaction> valid_rows(const std::vector<voucher::Transaction>& rows) {
  std::vector<voucher::Transaction> out;
  out.reserve(rows.size());
  for (const auto& row : rows)
    if (row.valid) out.push_back(row);
  return out;
}

ReviewGrid review_grid(const std::vector<voucher::Transaction>& rows, const pipeline::KeySet& daybook,
                       const app::ImportedKeys& local, const pipeline::KnownLedgers& known,
                       const pipeline::LearnedLedgers& learned) {
  const std::vector<pipeline::DuplicateMark> marks = pipeline::duplicate_marks(rows, daybook, local);
  ReviewGrid grid;
  int valid = 0, duplicates = 0, ready = 0;
  const pipeline::Proposal none;
  for (size_t i = 0; i < rows.size(); ++i) {
    const voucher::Transaction& row = rows[i];
    if (row.valid) {
      ++valid;
      if (marks[i].source.empty())
        ++ready;
      else
        ++duplicates;
      grid.rows.push_back(grid_row(row, marks[i], pipeline::propose(row.narration, row.is_debit.value_or(false), known, learned)));
    } else {
      grid.rows.push_back(grid_row(row, marks[i], none));
    }
  }
  const int total = static_cast<int>(rows.size());
  grid.summary = Json{{"total", total}, {"valid", valid}, {"duplicates", duplicates}, {"invalid", total - valid}, {"ready", ready}};
  return grid;
}

Json lesson_json(const app::Lesson& lesson) {
  pipeline::Suggestion taught;
  taught.source = pipeline::ProposalSource::learned;
  taught.learned_from = lesson.count;
  return Json{{"core", lesson.core},
              {"isDebit", lesson.is_debit},
              {"direction", lesson.is_debit ? "debit" : "credit"},
              {"ledger", lesson.ledger},
              {"voucherType", lesson.voucher_type},
              {"count", lesson.count},
              {"last", lesson.last},
              {"sourceText", pipeline::source_text(taught)}};
}

Json voucher_type_names(const std::vector<tally::VoucherTypeEntry>& types) {
  Json out = Json::array();
  if (types.empty()) {
    for (std::string_view name : pipeline::VOUCHER_TYPES) out.push_back(std::string(name));
    return out;
  }
  for (const auto& type : types) out.push_back(type.name);
  return out;
}

Json voucher_type_parents(const std::vector<tally::VoucherTypeEntry>& types) {
  Json out = Json::object();
  if (types.empty()) {
    for (std::string_view name : pipeline::VOUCHER_TYPES) out[std::string(name)] = "";
    return out;
  }
  for (const auto& type : types) out[type.name] = type.parent;
  return out;
}

Json preview_sample(const std::vector<voucher::Transaction>& new_rows) {
  Json out = Json::array();
  for (size_t i = 0; i < new_rows.size() && i < SAMPLE_SIZE; ++i) {
    const voucher::Transaction& row = new_rows[i];
    const bool debit = row.is_debit.value_or(false);
    out.push_back(Json{{"date", row.date.value_or("")},
                       {"narration", row.narration},
                       {"amount", util::round_paise(row.amount)},
                       {"type", debit ? "Payment" : "Receipt"}});
  }
  return out;
}

std::vector<std::string> missing_ledgers(std::string_view bank_ledger, std::string_view contra_ledger,
                                         const std::vector<tally::LedgerEntry>& ledgers) {
  std::unordered_set<std::string> known;
  known.reserve(ledgers.size());
  for (const auto& ledger : ledgers) known.insert(pipeline::name_key(ledger.name));
  std::vector<std::string> missing;
  for (std::string_view name : {bank_ledger, contra_ledger})
    if (!known.count(pipeline::name_key(name))) missing.emplace_back(name);
  return missing;
}

}  // namespace ov::bridge
