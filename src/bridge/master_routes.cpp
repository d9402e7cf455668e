#include <mutex>
#include <optional>
#include <string>

#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/master_replies.h"
#include "bridge/route_table.h"
#include "bridge/routes.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

const Body& COMPANY_BODY() {
  static const Body body = {optional("company", Type::text(), "")};
  return body;
}

const Body& LEDGER_BODY() {
  static const Body body = {required("name", Type::text()), required("parent", Type::text()),
                            optional("newName", Type::text(), ""), optional("create", Type::boolean(), false)};
  return body;
}

const Body& VOUCHER_TYPE_BODY() {
  static const Body body = {required("name", Type::text()), optional("parent", Type::text(), "Payment")};
  return body;
}

std::string trimmed(const Json& body, const char* field) {
  return std::string(util::trim(body.value(field, std::string())));
}

Json company_json(const std::optional<std::string>& company) { return company ? Json(*company) : Json(); }

// The forced probe every endpoint but the company list and choice begins with. Returns the
// probed status, or nothing when TallyPrime did not answer (the caller answers 503).
std::optional<TallyStatus> probe_reachable(BridgeState& state) {
  TallyStatus status = state.tally_state(true);
  if (!status.reachable) return std::nullopt;
  return status;
}

Reply not_reachable() { return Reply::failure(503, "Tally is not reachable."); }

// Guarded, and holding the busy lock for the whole route.
RouteOptions guarded_job() { return {.sign_in = true, .busy = Busy::waits}; }

}  // namespace

void add_master_routes(Routes& routes) {
  routes.get("/api/tally/companies", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    const std::vector<tally::CompanyEntry> companies = client.list_companies();
    const std::string selected = state.selected_company();
    const bool missing = selection_missing(selected, companies);
    return Reply::ok(Json{{"companies", companies},
                          {"selected", selected},
                          {"active", company_json(state.tally_status().company)},
                          {"selectedMissing", missing},
                          {"warning", selection_warning(selected, missing)}});
  });

  // The lists and the reconciliation rows came from the previous company, so they go stale
  // before the probe, which alone needs the busy lock.
  routes.post("/api/tally/company", {.body = COMPANY_BODY(), .sign_in = true}, [](Call& call) {
    BridgeState& state = call.state();
    const std::string name = trimmed(call.body(), "company");
    state.set_selected_company(name);
    // The selection holds for this run either way; a failed save shows as the status's store error.
    static_cast<void>(state.store().set_company(name));
    state.lists().invalidate_ledgers();
    state.lists().invalidate_vtypes();
    state.recon_cache_stale();
    std::lock_guard<BusyLock> busy(state.busy());
    const TallyStatus status = state.tally_state(true);
    return Reply::ok(Json{{"selected", name}, {"tally", status.to_json()}});
  });

  routes.get("/api/tally/ledgers", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    const std::optional<TallyStatus> status = probe_reachable(state);
    if (!status) return not_reachable();
    const auto ledgers = state.lists().ledgers(client, true);
    const auto groups = client.ledger_groups();
    return Reply::ok(Json{{"company", company_json(status->company)}, {"ledgers", ledgers}, {"groups", groups}});
  });

  routes.post("/api/tally/ledger", {.body = LEDGER_BODY(), .sign_in = true, .busy = Busy::waits}, [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    if (!probe_reachable(state)) return not_reachable();
    const Json& body = call.body();
    const std::string name = trimmed(body, "name"), parent = trimmed(body, "parent");
    const tally::MasterResult result = body.value("create", false)
                                           ? client.create_ledger(name, parent)
                                           : client.save_ledger(name, parent, trimmed(body, "newName"));
    state.lists().invalidate_ledgers();
    return Reply::with_json(ledger_save_answer(result));
  });

  // The empty name is refused before the busy lock, so the refusal never waits on a job.
  routes.post("/api/tally/voucher-type", {.body = VOUCHER_TYPE_BODY(), .sign_in = true}, [](Call& call) {
    BridgeState& state = call.state();
    const std::string name = trimmed(call.body(), "name");
    if (name.empty()) return Reply::failure(400, "Enter a voucher type name.");
    std::string parent = trimmed(call.body(), "parent");
    if (parent.empty()) parent = "Payment";
    tally::TallyClient client = state.client();
    std::lock_guard<BusyLock> busy(state.busy());
    if (!probe_reachable(state)) return not_reachable();
    const tally::MasterResult result = client.create_voucher_type(name, parent);
    state.lists().invalidate_vtypes();
    if (!master_accepted(result))
      return Reply::failure(200, refusal_text(result, "Tally did not accept the voucher type."));
    return Reply::ok(Json{{"message", "Voucher type \u201c" + name + "\u201d created."}, {"name", name}});
  });

  routes.get("/api/tally/voucher-types", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    if (!probe_reachable(state)) return not_reachable();
    return Reply::ok(Json{{"voucherTypes", state.lists().vtypes(client, true)}});
  });

  // TallyPrime answers the Day Book for its current period only, whatever range is asked, so
  // the widest range gives what it is showing. Sorting waits until the busy lock is free.
  routes.get("/api/tally/vouchers", {.sign_in = true}, [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    std::vector<tally::DaybookEntry> vouchers;
    std::optional<TallyStatus> status;
    {
      std::lock_guard<BusyLock> busy(state.busy());
      status = probe_reachable(state);
      if (!status) return not_reachable();
      vouchers = client.daybook("20000101", "20991231");
    }
    return Reply::ok(Json{{"company", company_json(status->company)}, {"vouchers", newest_vouchers(std::move(vouchers))}});
  });

  routes.get("/api/companies", guarded_job(), [](Call& call) {
    BridgeState& state = call.state();
    tally::TallyClient client = state.client();
    const std::optional<TallyStatus> status = probe_reachable(state);
    if (!status) return not_reachable();
    return Reply::ok(Json{{"company", company_json(status->company)}, {"ledgers", state.lists().ledgers(client, true)}});
  });
}

}  // namespace ov::bridge
