#include "bridge/bridge_state.h"

#include "app/config.h"
#include "app/store.h"
#include "bridge/frame/static_files.h"
#include "jobs/tally_reach.h"
#include "service/account.h"
#include "service/export_file.h"
#include "service/remote_config.h"
#include "tally/tally_client.h"

namespace ov::bridge {
namespace {

bool is_empty_config(const Json& config) { return !config.is_object() || config.empty(); }

Json stored_config(app::Store& store) {
  std::optional<Json> config = store.config();
  return config && config->is_object() ? *config : Json();
}

// An environment made by hand (tests) may leave the base out: the site's then.
app::Environment with_a_base(app::Environment environment) {
  environment.api_base = app::resolve_api_base(environment.api_base);
  return environment;
}

}  // namespace

BridgeState::BridgeState(app::Store& store, BridgeOptions options)
    : store_(store),
      clock_(options.clock ? options.clock : std::make_shared<util::SystemClock>()),
      environment_(with_a_base(std::move(options.environment))),
      api_base_(options.api_base.empty() ? environment_.api_base : options.api_base),
      config_timeout_(options.config_timeout),
      tally_host_(options.tally_host),
      tally_port_(options.tally_port),
      webui_(options.webui.empty() ? bridge::webui_dir() : options.webui),
      asset_stamp_(std::to_string(clock_->unix_seconds())),
      config_(stored_config(store)),
      lists_(clock_),
      recon_([clock = clock_] { return clock->now(); }),
      recon_statements_(store.path().parent_path() / jobs::RECON_FILE),
      downloads_(options.downloads),
      account_(std::make_unique<service::Account>(
          store, environment_.api_base, [this] { return get_config(); }, [this] { return refresh_config(); },
          [clock = clock_] { return clock->now(); })) {}

BridgeState::~BridgeState() = default;

std::filesystem::path BridgeState::downloads_dir() const {
  return downloads_.empty() ? service::downloads_dir() : downloads_;
}

bool BridgeState::config_stale() const {
  util::MutexLock lock(config_mutex_);
  return is_empty_config(config_) || config_stamp_ == 0 || clock_->now() - config_stamp_ >= CONFIG_MAX_AGE;
}

Json BridgeState::get_config() {
  if (config_stale()) {
    util::MutexLock one_fetch(fetch_mutex_);
    if (config_stale()) return refresh_config();
  }
  return config_snapshot();
}

Json BridgeState::refresh_config() {
  Json config = service::fetch_config(api_base_, config_timeout_);
  {
    util::MutexLock lock(config_mutex_);
    config_ = config;
    config_stamp_ = clock_->now();
  }
  // Kept in memory for this run either way; a failed save shows as the status's store error.
  static_cast<void>(store_.set_config(config));
  return config;
}

Json BridgeState::config_snapshot() const {
  util::MutexLock lock(config_mutex_);
  return config_;
}

std::string BridgeState::selected_company() const {
  util::MutexLock lock(company_mutex_);
  return selected_company_;
}

void BridgeState::set_selected_company(const std::string& name) {
  util::MutexLock lock(company_mutex_);
  selected_company_ = name;
}

int BridgeState::tally_port() const {
  if (tally_port_ > 0) return tally_port_;
  int port = store_.tally_port();
  return port == 0 ? app::TALLY_PORT : port;
}

tally::TallyClient BridgeState::client() const {
  return tally::TallyClient(tally_host_, tally_port(), 60.0, selected_company(), clock_.get());
}

std::string BridgeState::books_company(const TallyStatus& status) const {
  const std::string selected = selected_company();
  return !selected.empty() ? selected : status.company.value_or("");
}

tally::TallyClient BridgeState::client_for(const std::string& company) const {
  return tally::TallyClient(tally_host_, tally_port(), 60.0, company, clock_.get());
}

TallyStatus BridgeState::tally_status() const {
  util::MutexLock lock(status_mutex_);
  return status_;
}

bool BridgeState::tally_probed() const {
  util::MutexLock lock(status_mutex_);
  return status_stamp_ != 0;
}

BridgeState::ProbedStatus BridgeState::probed_tally_status() const {
  util::MutexLock lock(status_mutex_);
  return {status_, status_stamp_ != 0};
}

void BridgeState::set_tally_status(const TallyStatus& status) {
  util::MutexLock lock(status_mutex_);
  status_ = status;
  status_stamp_ = clock_->now();
}

TallyStatus BridgeState::tally_state(bool force) {
  if (!force) {
    util::MutexLock lock(status_mutex_);
    if (status_stamp_ != 0 && clock_->now() - status_stamp_ < TALLY_STATUS_MAX_AGE) return status_;
  }
  tally::TallyClient gateway = client();
  const jobs::TallyReach reach = jobs::reach_tally(gateway);
  const TallyStatus fresh{reach.reachable, reach.company, reach.address};
  set_tally_status(fresh);
  return fresh;
}

void BridgeState::set_send_hooks(std::shared_ptr<const pipeline::SendHooks> hooks) {
  util::MutexLock lock(hooks_mutex_);
  send_hooks_ = std::move(hooks);
}

std::shared_ptr<const pipeline::SendHooks> BridgeState::send_hooks() const {
  util::MutexLock lock(hooks_mutex_);
  return send_hooks_;
}

void BridgeState::set_show_callback(std::function<void()> callback) {
  util::MutexLock lock(show_mutex_);
  show_callback_ = std::move(callback);
}

std::string BridgeState::store_notice() const {
  const std::string notice = store_.session_view().damage_notice;
  util::MutexLock lock(notice_mutex_);
  return notice == dismissed_notice_ ? "" : notice;
}

void BridgeState::dismiss_store_notice(const std::string& notice) {
  util::MutexLock lock(notice_mutex_);
  dismissed_notice_ = notice;
}

void BridgeState::show() {
  std::function<void()> callback;
  {
    util::MutexLock lock(show_mutex_);
    callback = show_callback_;
  }
  if (!callback) return;
  try {
    callback();
  } catch (...) {
    // The window may be gone or busy; /show answers all the same.
  }
}

void BridgeState::on_server_start() { set_selected_company(store_.company()); }

}  // namespace ov::bridge
