#include "jobs/diagnose.h"

#include "app/config.h"
#include "pipeline/send.h"

namespace ov::jobs {
namespace {

using diagnosis::Issue;

constexpr double CLIENT_TIMEOUT = 60.0;

tally::TallyClient client_on(const TroubleshootContext& context, int port, const std::string& company) {
  return tally::TallyClient(context.settings.tally_host, port, CLIENT_TIMEOUT, company, &context.clock);
}

// Settles what is parked for `checked.company` (recording what landed), unless the company
// checks found a blocker: asked about a company it has not loaded, TallyPrime holds none of its
// vouchers, which would read as "nothing landed" and clear the records of vouchers that are in
// the books.
std::vector<Issue> settle_checked_company(tally::TallyClient& client, app::Store& store,
                                          const pipeline::CompanyCheck& checked, const util::Clock& clock) {
  if (diagnosis::has_blocker(checked.issues)) return {};
  return pipeline::settle_pending(client, store, checked.company, clock);
}

// Settles what is parked for `company` once TallyPrime shows that company loaded.
std::vector<Issue> settle_company(const TroubleshootContext& context, const std::string& company) {
  const size_t parked = context.store.pending_imports(company).size();
  if (parked == 0) return {};
  tally::TallyClient client = client_on(context, context.around.tally_port(), company);
  const Issue unverified = diagnosis::issue("IMPORT_UNVERIFIED", {.params = {{"sent", parked}}});
  std::optional<tally::Outcome<std::optional<std::string>>> current;
  try {
    current = client.current_company_quick();
  } catch (const tally::TallyError&) {
    return {unverified};
  }
  pipeline::CompanyCheck checked = pipeline::company_checks(client, company, *current, context.clock);
  if (diagnosis::has_blocker(checked.issues)) {
    checked.issues.push_back(unverified);
    return checked.issues;
  }
  return settle_checked_company(client, context.store, checked, context.clock);
}

// The troubleshooter's Context over the connector: a fix's changes of port or company go to
// the store and the window at once.
repair::Context repair_context(const TroubleshootContext& context) {
  const TroubleshootSettings& settings = context.settings;
  TroubleshootSurroundings& around = context.around;
  app::Store& store = context.store;
  const std::string selected = settings.selected;
  return repair::Context({
      .port = around.tally_port(),
      .selected = selected,
      .client_factory = [&context](int port, const std::string& company) { return client_on(context, port, company); },
      .set_port = [&around, &store](int port) {
        // The failure of the save shows as the status's store error; the port holds for this run.
        static_cast<void>(store.set_tally_port(port == app::TALLY_PORT ? 0 : port));
        around.lists_stale();
      },
      .set_company = [&around, &store](const std::string& name) {
        around.select_company(name);
        static_cast<void>(store.set_company(name));
        around.lists_stale();
      },
      .remembered_exe = [&store] { return store.tally_exe(); },
      .remember_exe = [&store](const std::string& path) { static_cast<void>(store.set_tally_exe(path)); },
      .pending_count = [&store, selected](const std::optional<std::string>& company) {
        return store.pending_imports(company.value_or(selected)).size();
      },
      .settle = [&context, selected](const std::optional<std::string>& company) {
        return settle_company(context, company.value_or(selected));
      },
      .reload_lists = [&around] { around.lists_stale(); },
      .version = settings.version,
      .latest_version = settings.latest_version,
      .download_url = settings.download_url,
      .api_base = settings.api_base,
      .store_error = [&store] { return store.save_error(); },
      .retry_save = [&store] { return store.rewrite_file().error(); },
  });
}

}  // namespace

repair::CheckReport run_troubleshooting(repair::System& system, const TroubleshootContext& context) {
  repair::Context ctx = repair_context(context);
  return repair::run_checks(system, ctx);
}

repair::FixResult apply_troubleshooting_fix(repair::System& system, const TroubleshootContext& context,
                                            std::string_view fix_id, const Json& params) {
  repair::Context ctx = repair_context(context);
  return repair::apply_fix(system, ctx, fix_id, params);
}

DiagnoseOutcome diagnose(const TroubleshootContext& context) {
  DiagnoseOutcome outcome;
  const int port = context.around.tally_port();
  tally::TallyClient client = client_on(context, port, context.settings.selected);
  const pipeline::ConnectionCheck connection = pipeline::connection_check(client, context.clock);
  context.around.tally_seen(connection.ok, connection.company);
  if (!connection.ok) {
    outcome.issues = connection.issues;
    outcome.probe = diagnosis::probe(context.clock, context.settings.tally_host, port, false);
    return outcome;
  }
  outcome.reachable = true;
  const pipeline::CompanyCheck company = pipeline::company_checks(client, context.settings.selected, connection.in_front, context.clock);
  outcome.issues = company.issues;
  const std::vector<Issue> settled = settle_checked_company(client, context.store, company, context.clock);
  outcome.issues.insert(outcome.issues.end(), settled.begin(), settled.end());
  outcome.company = company.company;
  outcome.pending = context.store.pending_imports(company.company).size();
  return outcome;
}

}  // namespace ov::jobs
