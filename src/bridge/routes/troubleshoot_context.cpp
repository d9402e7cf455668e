#include "bridge/routes/troubleshoot_context.h"

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "pipeline/send.h"
#include "service/remote_config.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

using diagnosis::Issue;

constexpr double CLIENT_TIMEOUT = 60.0;

std::string text_member(const Json& config, const char* name) {
  auto it = config.find(name);
  if (it == config.end()) return "";
  if (it->is_string()) return std::string(util::trim(it->get<std::string>()));
  if (it->is_number()) return it->dump();
  return "";
}

bool web_address(std::string_view url) {
  return util::starts_with_ascii_ci(url, "https://") || util::starts_with_ascii_ci(url, "http://");
}

void lists_stale(BridgeState& state) {
  state.lists().invalidate_ledgers();
  state.lists().invalidate_vtypes();
  state.recon_cache_stale();
}

// Settles what is parked for `company` once TallyPrime shows that company loaded.
std::vector<Issue> settle_company(BridgeState& state, int port, const std::string& company) {
  app::Store& store = state.store();
  const size_t parked = store.pending_imports(company).size();
  if (parked == 0) return {};
  tally::TallyClient client(state.tally_host(), port, CLIENT_TIMEOUT, company);
  const Issue unverified = diagnosis::issue("IMPORT_UNVERIFIED", {.params = {{"sent", parked}}});
  std::optional<std::string> current;
  try {
    current = client.current_company_quick();
  } catch (const tally::TallyError&) {
    return {unverified};
  }
  pipeline::CompanyCheck checked = pipeline::company_checks(client, company, current);
  if (diagnosis::has_blocker(checked.issues)) {
    checked.issues.push_back(unverified);
    return checked.issues;
  }
  return settle_checked_company(client, store, checked);
}

}  // namespace

std::vector<Issue> settle_checked_company(tally::TallyClient& client, app::Store& store,
                                          const pipeline::CompanyCheck& checked) {
  if (diagnosis::has_blocker(checked.issues)) return {};
  return pipeline::settle_pending(client, store, checked.company);
}

std::string download_address(const Json& config, const std::string& base) {
  std::string url = text_member(config, "downloadUrl");
  // An address of its own (the service may point at another host for downloads) is used as
  // it is: put after the base it would name no page at all.
  if (web_address(url)) return url;
  if (url.empty()) url = "/tally-connector";
  if (url.front() != '/') url.insert(url.begin(), '/');
  return base + url;
}

repair::Context troubleshoot_context(BridgeState& state) {
  Json config = state.config_snapshot();
  if (!config.is_object() || config.empty()) config = service::DEFAULT_STATE_CONFIG();
  std::string base = text_member(config, "effectiveApiBase");
  if (base.empty()) base = state.api_base();
  while (base.ends_with('/')) base.pop_back();
  std::string latest = text_member(config, "latestVersion");
  if (latest.empty()) latest = std::string(app::VERSION);
  const std::string selected = state.selected_company();
  app::Store& store = state.store();

  return repair::Context({
      .port = state.tally_port(),
      .selected = selected,
      .client_factory = [&state](int port, const std::string& company) {
        return tally::TallyClient(state.tally_host(), port, CLIENT_TIMEOUT, company);
      },
      .set_port = [&state, &store](int port) {
        // The failure of the save shows as the status's store error; the port holds for this run.
        static_cast<void>(store.set_tally_port(port == app::TALLY_PORT ? 0 : port));
        lists_stale(state);
      },
      .set_company = [&state, &store](const std::string& name) {
        state.set_selected_company(name);
        static_cast<void>(store.set_company(name));
        lists_stale(state);
      },
      .remembered_exe = [&store] { return store.tally_exe(); },
      .remember_exe = [&store](const std::string& path) { static_cast<void>(store.set_tally_exe(path)); },
      .pending_count = [&store, selected](const std::optional<std::string>& company) {
        return store.pending_imports(company.value_or(selected)).size();
      },
      .settle = [&state, selected](const std::optional<std::string>& company) {
        return settle_company(state, state.tally_port(), company.value_or(selected));
      },
      .reload_lists = [&state] { lists_stale(state); },
      .version = std::string(app::VERSION),
      .latest_version = latest,
      .download_url = download_address(config, base),
      .api_base = base,
      .store_error = [&store] { return store.save_error(); },
      .retry_save = [&store] { return store.rewrite_file().error(); },
  });
}

}  // namespace ov::bridge
