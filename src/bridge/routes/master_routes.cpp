#include <optional>
#include <string>

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/books_surroundings.h"
#include "bridge/routes/master_bodies.h"
#include "bridge/routes/master_replies.h"
#include "bridge/routes/route_helpers.h"
#include "bridge/routes/route_table.h"
#include "jobs/ledger_edit.h"
#include "tally/tally_client.h"

namespace ov::bridge {

void add_master_routes(Routes& routes) {
  routes.get("/api/tally/companies", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    const tally::Outcome<std::vector<tally::CompanyEntry>> listed = client.list_companies();
    const std::string selected = state.selected_company();
    // A list that could not be read says nothing of whether the selection is still open.
    const bool missing = listed.answered() && selection_missing(selected, listed.answer());
    return Reply::ok(Json{{"companies", listed.answer_or_empty()},
                          {"selected", selected},
                          {"active", company_json(state.tally_status().company)},
                          {"selectedMissing", missing},
                          {"warning", listed.answered() ? selection_warning(selected, missing) : no_answer_text(listed)}});
  });

  // The lists and the reconciliation rows came from the previous company, so they go stale
  // before the probe, which alone needs the busy lock.
  routes.post<CompanyRequest>(
      "/api/tally/company", {.sign_in = true, .busy = Busy::waits_for_part()},
      [](Call& call, const CompanyRequest& body) {
        BridgeState& state = call.state();
        state.set_selected_company(body.company);
        // The selection holds for this run either way; a failed save shows as the status's store error.
        static_cast<void>(state.store().set_company(body.company));
        state.lists().invalidate_ledgers();
        state.lists().invalidate_vtypes();
        state.recon_cache_stale();
        const TallyStatus status = call.holding_busy([&] { return state.tally_state(true); });
        return Reply::ok(Json{{"selected", body.company}, {"tally", status.to_json()}});
      });

  routes.get("/api/tally/ledgers", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    const std::optional<TallyStatus> status = probe_reachable(state);
    if (!status) return not_reachable();
    const auto ledgers = state.lists().ledgers(client, true);
    const auto groups = client.ledger_groups();
    return Reply::ok(Json{{"company", company_json(status->company)},
                          {"ledgers", ledgers.answer_or_empty()},
                          {"groups", groups.answer_or_empty()},
                          {"note", list_note({no_answer_text(ledgers), no_answer_text(groups)})}});
  });

  routes.post<LedgerRequest>("/api/tally/ledger", guarded_job(), [](Call& call, const LedgerRequest& body) {
    BridgeBooksSurroundings around(call.state());
    const jobs::LedgerSaveOutcome outcome = jobs::save_ledger(call.state().store(), around, body.save);
    if (!outcome.reachable) return not_reachable();
    if (outcome.saved.cut_off && !outcome.saved.saved) return Reply::failure(502, outcome.saved.error);
    return Reply::with_json(ledger_save_answer(body.save, outcome.saved));
  });

  // The empty name is refused before the busy lock, so the refusal never waits on a job.
  routes.post<VoucherTypeRequest>(
      "/api/tally/voucher-type", {.sign_in = true, .busy = Busy::waits_for_part()},
      [](Call& call, const VoucherTypeRequest& body) {
        if (body.name.empty()) return Reply::failure(400, "Enter a voucher type name.");
        BridgeState& state = call.state();
        tally::TallyClient client = state.client();
        return call.holding_busy([&] {
          if (!probe_reachable(state)) return not_reachable();
          const tally::MasterResult result = client.create_voucher_type(body.name, body.parent);
          state.lists().invalidate_vtypes();
          if (!master_accepted(result))
            return Reply::failure(200, books::refusal_text(result, "Tally did not accept the voucher type."));
          return Reply::ok(Json{{"message", "Voucher type \u201c" + body.name + "\u201d created."}, {"name", body.name}});
        });
      });

  routes.get("/api/tally/voucher-types", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    if (!probe_reachable(state)) return not_reachable();
    const auto types = state.lists().vtypes(client, true);
    return Reply::ok(Json{{"voucherTypes", types.answer_or_empty()}, {"note", list_note({no_answer_text(types)})}});
  });

  // TallyPrime answers the Day Book for its current period only, whatever range is asked, so
  // the widest range gives what it is showing. Sorting waits until the busy lock is free.
  routes.get("/api/tally/vouchers", {.sign_in = true, .busy = Busy::waits_for_part()}, [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    std::vector<tally::DaybookEntry> vouchers;
    std::string note;
    const std::optional<TallyStatus> status = call.holding_busy([&] {
      std::optional<TallyStatus> probed = probe_reachable(state);
      if (probed) {
        auto read = client.daybook("20000101", "20991231");
        note = list_note({no_answer_text(read)});
        vouchers = std::move(read).answer_or_empty();
      }
      return probed;
    });
    if (!status) return not_reachable();
    return Reply::ok(Json{{"company", company_json(status->company)},
                          {"vouchers", newest_vouchers(std::move(vouchers))},
                          {"note", note}});
  });

  routes.get("/api/companies", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    const std::optional<TallyStatus> status = probe_reachable(state);
    if (!status) return not_reachable();
    const auto ledgers = state.lists().ledgers(client, true);
    return Reply::ok(Json{{"company", company_json(status->company)},
                          {"ledgers", ledgers.answer_or_empty()},
                          {"note", list_note({no_answer_text(ledgers)})}});
  });
}

}  // namespace ov::bridge
