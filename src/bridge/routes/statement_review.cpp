#include "bridge/routes/statement_review.h"

#include "answers/import_answer.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/review_grid.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/learned_ledgers.h"
#include "pipeline/voucher_types.h"
#include "tally/tally_client.h"
#include "voucher/normalize.h"

namespace ov::bridge {
namespace {

// A list read on its own, only to inform: a gateway failure, a refusal or an unreadable reply
// gives the empty list, not a failed route, and adds to `notes` that TallyPrime did not answer.
template <class Read>
auto read_or_empty(Read read, const char* list, std::vector<std::string>& notes) {
  using Answer = std::decay_t<decltype(read().answer())>;
  try {
    auto outcome = read();
    if (!outcome.answered())
      notes.push_back(std::string("TallyPrime did not answer the request for its ") + list + ": " +
                      tally::no_answer_text(outcome));
    return std::move(outcome).answer_or_empty();
  } catch (const tally::TallyError& error) {
    notes.push_back(std::string("TallyPrime did not answer the request for its ") + list + ": " + error.what());
    return Answer{};
  }
}

std::optional<pipeline::DateRange> period_of(const StatementRequest& request,
                                             const std::vector<voucher::Transaction>& rows) {
  return request.period ? request.period : pipeline::date_range(valid_rows(rows));
}

// What prepare reads from TallyPrime while it holds the busy lock.
struct PrepareReads {
  TallyStatus status;
  std::vector<tally::LedgerEntry> ledgers;
  std::vector<tally::VoucherTypeEntry> voucher_types;
  std::vector<std::string> groups;
  tally::GroupParents group_parents;  // places the company's ledgers for the proposals
  pipeline::DedupeCoverage coverage;
  std::vector<std::string> notes;  // the lists TallyPrime did not answer
};

PrepareReads read_for_prepare(BridgeState& state, const std::optional<pipeline::DateRange>& period) {
  PrepareReads reads;
  reads.status = state.tally_state(true);
  if (!reads.status.reachable) {
    reads.coverage.covered = false;
    reads.coverage.note = pipeline::NOTE_TALLY_NOT_CONNECTED;
    return reads;
  }
  tally::TallyClient client = state.client();
  reads.ledgers = read_or_empty([&] { return state.lists().ledgers(client); }, "ledgers", reads.notes);
  reads.voucher_types = read_or_empty([&] { return state.lists().vtypes(client); }, "voucher types", reads.notes);
  reads.groups = read_or_empty([&] { return client.ledger_groups(); }, "groups", reads.notes);
  reads.group_parents = read_or_empty([&] { return client.group_parents(); }, "groups", reads.notes);
  const std::string company = import_company(state.selected_company(), reads.status.company);
  reads.coverage = pipeline::dedupe_context(client, period, pipeline::own_record_covers(state.store(), company, period));
  return reads;
}

std::vector<std::string> type_names_of(const std::vector<tally::VoucherTypeEntry>& types) {
  std::vector<std::string> names;
  names.reserve(types.size());
  for (const auto& type : types) names.push_back(type.name);
  return names;
}

// Each proposed type in the company's own name for it (Payment renamed is offered renamed).
void name_types_as_the_company(Json& rows, const pipeline::VoucherTypes& types) {
  for (Json& row : rows) {
    row["voucherType"] = types.company_name(row.value("voucherType", ""));
    if (row["rules"].is_object()) row["rules"]["voucherType"] = types.company_name(row["rules"].value("voucherType", ""));
  }
}

Json ledger_list(const std::vector<tally::LedgerEntry>& ledgers) {
  Json out = Json::array();
  for (const auto& ledger : ledgers) out.push_back(Json{{"name", ledger.name}, {"parent", ledger.parent}});
  return out;
}

}  // namespace

std::string import_company(const std::string& selected, const std::optional<std::string>& current) {
  return !selected.empty() ? selected : current.value_or("");
}

Json prepare_statement(BridgeState& state, const StatementRequest& request, const BusySection& holding_busy) {
  const std::vector<voucher::Transaction> rows = voucher::normalize_transactions(*request.smart_data);
  PrepareReads reads;
  holding_busy([&] { reads = read_for_prepare(state, period_of(request, rows)); });

  const std::string company = import_company(state.selected_company(), reads.status.company);
  const app::ImportedKeys local = pipeline::local_imported(state.store(), company);
  const pipeline::KnownLedgers known(reads.ledgers, reads.group_parents);
  const pipeline::LearnedLedgers learned(pipeline::company_lessons(state.store(), company), known,
                                         type_names_of(reads.voucher_types));
  ReviewGrid grid = review_grid(rows, reads.coverage.keys, local, known, learned);
  name_types_as_the_company(grid.rows, pipeline::VoucherTypes(reads.voucher_types));

  return Json{{"ok", true},
              {"company", reads.status.company ? Json(*reads.status.company) : Json()},
              {"ledgers", ledger_list(reads.ledgers)},
              {"voucherTypes", voucher_type_names(reads.voucher_types)},
              {"voucherTypeParents", voucher_type_parents(reads.voucher_types)},
              {"groups", reads.groups},
              {"dedupeChecked", reads.coverage.covered},
              {"dedupeNote", reads.coverage.note},
              {"listsNote", reads.notes},
              {"rows", std::move(grid.rows)},
              {"summary", std::move(grid.summary)}};
}

Json preview_statement(BridgeState& state, const StatementRequest& request) {
  const std::vector<voucher::Transaction> rows = voucher::normalize_transactions(*request.smart_data);
  const std::optional<pipeline::DateRange> period = period_of(request, rows);
  tally::TallyClient client = state.client();

  const pipeline::DedupeCoverage coverage = pipeline::dedupe_context(client, period);
  const pipeline::NewAndDuplicate split = pipeline::split_new_and_duplicate(rows, coverage.keys);

  // Ledgers that cannot be read are not reported missing.
  std::vector<std::string> notes;
  const std::vector<tally::LedgerEntry> ledgers =
      read_or_empty([&] { return state.lists().ledgers(client); }, "ledgers", notes);
  const std::vector<std::string> missing =
      notes.empty() ? missing_ledgers(request.bank_ledger, request.contra_ledger, ledgers) : std::vector<std::string>{};

  const Json invalid = answers::invalid_rows(rows);
  return Json{{"ok", true},
              {"total", rows.size()},
              {"valid", rows.size() - invalid.size()},
              {"invalid", invalid},
              {"toImport", split.new_rows.size()},
              {"duplicates", split.duplicates.size()},
              {"dedupeChecked", coverage.answered},
              {"dedupeNote", coverage.note},
              {"missingLedgers", missing},
              {"sample", preview_sample(split.new_rows)}};
}

}  // namespace ov::bridge
