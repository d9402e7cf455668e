#include "bridge/routes/troubleshoot_context.h"

#include "app/config.h"
#include "bridge/bridge_state.h"
#include "service/remote_config.h"
#include "tally/tally_client.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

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

// The troubleshooter's settings: the cached remote configuration, or the default one while
// none has been obtained, gives the service's base, the newest version and its download.
jobs::TroubleshootSettings troubleshoot_settings(BridgeState& state) {
  Json config = state.config_snapshot();
  if (!config.is_object() || config.empty()) config = service::DEFAULT_STATE_CONFIG();
  std::string base = text_member(config, "effectiveApiBase");
  if (base.empty()) base = state.api_base();
  while (base.ends_with('/')) base.pop_back();
  std::string latest = text_member(config, "latestVersion");
  if (latest.empty()) latest = std::string(app::VERSION);
  return {.tally_host = state.tally_host(),
          .selected = state.selected_company(),
          .version = std::string(app::VERSION),
          .latest_version = latest,
          .download_url = download_address(config, base),
          .api_base = base};
}

}  // namespace

int BridgeTroubleshootSurroundings::tally_port() { return state_.tally_port(); }

void BridgeTroubleshootSurroundings::select_company(const std::string& name) { state_.set_selected_company(name); }

void BridgeTroubleshootSurroundings::lists_stale() {
  state_.lists().invalidate_ledgers();
  state_.lists().invalidate_vtypes();
  state_.recon_cache_stale();
}

void BridgeTroubleshootSurroundings::tally_seen(bool reachable, const std::optional<std::string>& company) {
  state_.set_tally_status(TallyStatus{reachable, company, state_.client().base_url()});
}

TroubleshootCall::TroubleshootCall(BridgeState& state)
    : around_(state), context_{around_, state.store(), state.clock(), troubleshoot_settings(state)} {}

std::string download_address(const Json& config, const std::string& base) {
  std::string url = text_member(config, "downloadUrl");
  // An address of its own (the service may point at another host for downloads) is used as
  // it is: put after the base it would name no page at all.
  if (web_address(url)) return url;
  if (url.empty()) url = "/tally-connector";
  if (url.front() != '/') url.insert(url.begin(), '/');
  return base + url;
}

}  // namespace ov::bridge
