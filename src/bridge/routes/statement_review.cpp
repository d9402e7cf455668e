#include "bridge/routes/statement_review.h"

#include "answers/import_answer.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/routes/import_job.h"
#include "bridge/routes/review_grid.h"
#include "jobs/review.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/learned_ledgers.h"
#include "pipeline/voucher_types.h"
#include "tally/tally_client.h"
#include "voucher/normalize.h"

namespace ov::bridge {
namespace {

std::optional<pipeline::DateRange> period_of(const StatementRequest& request,
                                             const std::vector<voucher::Transaction>& rows) {
  return request.period ? request.period : pipeline::date_range(valid_rows(rows));
}

// What prepare reads from TallyPrime while it holds the busy lock: the status the window shows,
// and the review's lists.
struct PrepareReads {
  TallyStatus status;
  jobs::ReviewLists lists;
};

PrepareReads read_for_prepare(BridgeState& state, const std::optional<pipeline::DateRange>& period) {
  PrepareReads reads;
  reads.status = state.tally_state(true);
  BridgeSurroundings around(state);
  tally::TallyClient client = state.client();
  const std::string company = jobs::import_company(state.selected_company(), reads.status.company);
  reads.lists = jobs::read_review_lists(client, around, state.store(), company, period, reads.status.reachable);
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

Json prepare_statement(BridgeState& state, const StatementRequest& request, const BusySection& holding_busy) {
  const std::vector<voucher::Transaction> rows = voucher::normalize_transactions(*request.smart_data);
  PrepareReads reads;
  holding_busy([&] { reads = read_for_prepare(state, period_of(request, rows)); });

  const jobs::ReviewLists& lists = reads.lists;
  const std::string company = jobs::import_company(state.selected_company(), reads.status.company);
  const app::ImportedKeys local = pipeline::local_imported(state.store(), company);
  const pipeline::KnownLedgers known(lists.ledgers, lists.group_parents);
  const pipeline::LearnedLedgers learned(pipeline::company_lessons(state.store(), company), known,
                                         type_names_of(lists.voucher_types));
  ReviewGrid grid = review_grid(rows, lists.coverage.keys, local, known, learned);
  name_types_as_the_company(grid.rows, pipeline::VoucherTypes(lists.voucher_types));

  return Json{{"ok", true},
              {"company", reads.status.company ? Json(*reads.status.company) : Json()},
              {"ledgers", ledger_list(lists.ledgers)},
              {"voucherTypes", voucher_type_names(lists.voucher_types)},
              {"voucherTypeParents", voucher_type_parents(lists.voucher_types)},
              {"groups", lists.groups},
              {"dedupeChecked", lists.coverage.covered},
              {"dedupeNote", lists.coverage.note},
              {"listsNote", lists.notes},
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
  BridgeSurroundings around(state);
  const std::vector<tally::LedgerEntry> ledgers = jobs::ledgers_or_note(client, around, notes);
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
