#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/config.h"
#include "bridge/frame/busy_lock.h"
#include "util/clock.h"
#include "bridge/tally_lists.h"
#include "bridge/tally_status.h"
#include "jobs/recon_cache.h"
#include "jobs/recon_statements.h"
#include "pipeline/send.h"
#include "util/json.h"
#include "util/thread_annotations.h"

namespace ov::app {
class Store;
}
namespace ov::tally {
class TallyClient;
}
namespace ov::service {
class Account;
}

namespace ov::bridge {

// Age after which get_config fetches the remote configuration again, in seconds.
inline constexpr double CONFIG_MAX_AGE = 120.0;
// Age under which an unforced status read returns the last probe, in seconds.
inline constexpr double TALLY_STATUS_MAX_AGE = 20.0;

struct BridgeOptions {
  // The run's key, admitted origins and default service base; the default admits nobody.
  app::Environment environment;
  // Where the remote configuration is fetched; empty means the environment's base.
  std::string api_base;
  // Limit of one configuration fetch, connection included.
  std::chrono::milliseconds config_timeout{10000};
  // The gateway host every client is aimed at.
  std::string tally_host = "127.0.0.1";
  // The gateway port for this run instead of the store's (0: the store's); never saved.
  int tally_port = 0;
  // Null means a clock of its own on the system's time (the program's main hands down one).
  std::shared_ptr<util::Clock> clock;
  // The UI folder the bridge serves; empty means webui_dir().
  std::filesystem::path webui;
  // Where exports are written; empty means the user's Downloads folder, found at each export.
  std::filesystem::path downloads;
};

// The bridge's process-wide state, shared by every request thread, the refresher and the
// jobs. Knows nothing of HTTP. Each shared record (configuration, status, selected company)
// is copied or replaced whole under a short lock of its own, never held across a request to
// TallyPrime or the service; the busy lock orders whole jobs. Thread-safe.
class BridgeState {
 public:
  // Takes the configuration the store last kept (to be refreshed at the first get_config)
  // and the asset stamp. `store` must outlive this object.
  BridgeState(app::Store& store, BridgeOptions options = {});
  ~BridgeState();
  BridgeState(const BridgeState&) = delete;
  BridgeState& operator=(const BridgeState&) = delete;

  app::Store& store() { return store_; }
  const util::Clock& clock() const { return *clock_; }
  const app::Environment& environment() const { return environment_; }
  // The base the configuration is fetched from.
  const std::string& api_base() const { return api_base_; }
  // The UI folder.
  const std::filesystem::path& webui_dir() const { return webui_; }

  // --- Remote configuration ---

  // The remote configuration, fetched first when none is held or it is older than
  // CONFIG_MAX_AGE. Concurrent callers that find it stale share one fetch.
  Json get_config();
  // Fetches the configuration now, keeps it (and saves it in the store) and returns it.
  Json refresh_config();
  // The configuration as last obtained, without fetching: null when there is none.
  Json config_snapshot() const;

  // --- The service ---

  // The sign-in, session re-check and UI content, over the store and the configuration.
  service::Account& account() { return *account_; }
  // The folder exports go to.
  std::filesystem::path downloads_dir() const;

  // --- Window assets ---

  // Whole seconds since 1970 at set-up, in decimal: part of the index page's asset version.
  const std::string& asset_stamp() const { return asset_stamp_; }

  // --- TallyPrime ---

  // The busy lock (not re-entrant). Take it before the TallyPrime sequence.
  BusyLock& busy() { return busy_; }

  // The company every TallyPrime request is aimed at; "" means TallyPrime's active company.
  std::string selected_company() const;
  void set_selected_company(const std::string& name);

  // The host every client is aimed at.
  const std::string& tally_host() const { return tally_host_; }
  // The port this run was given, else the store's TallyPrime port, else TALLY_PORT.
  int tally_port() const;
  // A new client for that port and the selected company, with the client's other defaults.
  tally::TallyClient client() const;

  // The last probe, and whether any probe has finished since set-up. Never waits.
  TallyStatus tally_status() const;
  bool tally_probed() const;
  // Both read at one moment, so a probe ending between the two reads cannot pair the old
  // status with "probed" (a window would show TallyPrime unreachable when it is not).
  struct ProbedStatus {
    TallyStatus status;
    bool probed = false;
  };
  ProbedStatus probed_tally_status() const;
  // Replaces the status record (an endpoint that has just checked the connection itself).
  void set_tally_status(const TallyStatus& status);
  // The status: the last probe when it is younger than TALLY_STATUS_MAX_AGE and `force` is
  // false; else a new probe (health check, then the company in front). Never throws.
  TallyStatus tally_state(bool force);

  // The cached ledger and voucher-type lists.
  TallyLists& lists() { return lists_; }

  // Marks the reconciliation list stale (after an import or a change of company), so that its
  // next read fetches afresh: the list keeps the generation it was read at and compares it
  // with recon_generation().
  void recon_cache_stale() { recon_.mark_stale(); }
  std::uint64_t recon_generation() const { return recon_.generation(); }
  // The cached reconciliation lines and group tree.
  jobs::ReconCache& recon() { return recon_; }
  // Statements matched, pairs turned down and the writes that can be undone.
  jobs::ReconStatements& recon_statements() { return recon_statements_; }

  // The company that books edits read and write: the selected one, else the one `status`
  // saw in front (the rule imports use); "" when neither is known.
  std::string books_company(const TallyStatus& status) const;
  // A client aimed at `company` by name, so its reads and the envelopes it posts reach the
  // same books.
  tally::TallyClient client_for(const std::string& company) const;

  // Points inside every send this bridge runs where a test program steps in, for instance to
  // end the process there; null (the default) sets none. The connector itself never sets
  // them. Each import job is handed those set when it starts.
  void set_send_hooks(std::shared_ptr<const pipeline::SendHooks> hooks);
  std::shared_ptr<const pipeline::SendHooks> send_hooks() const;

  // --- The window ---

  // The operation that shows and restores the desktop window (none: nothing to show).
  void set_show_callback(std::function<void()> callback);
  // Runs the show callback if one is registered; a failure in it is ignored.
  void show();
  // The notice of a damaged record file, told once: "" after the user dismissed that notice.
  std::string store_notice() const;
  // The user has read `notice`; a later, different notice is shown again.
  void dismiss_store_notice(const std::string& notice);

  // --- Lifecycle ---

  // What the server does before it accepts connections: aim at the store's company.
  void on_server_start();

 private:
  bool config_stale() const;

  app::Store& store_;
  std::shared_ptr<util::Clock> clock_;
  const app::Environment environment_;
  std::string api_base_;
  std::chrono::milliseconds config_timeout_;
  std::string tally_host_;
  int tally_port_;  // 0: the store's
  std::filesystem::path webui_;
  const std::string asset_stamp_;

  mutable util::Mutex config_mutex_;
  Json config_ GUARDED_BY(config_mutex_);               // null until one is obtained
  double config_stamp_ GUARDED_BY(config_mutex_) = 0;  // 0: refresh at the first get_config
  util::Mutex fetch_mutex_;                             // one stale-config fetch at a time

  BusyLock busy_;

  mutable util::Mutex company_mutex_;
  std::string selected_company_ GUARDED_BY(company_mutex_);

  mutable util::Mutex status_mutex_;
  TallyStatus status_ GUARDED_BY(status_mutex_);
  double status_stamp_ GUARDED_BY(status_mutex_) = 0;  // 0: no probe has finished

  mutable util::Mutex notice_mutex_;
  std::string dismissed_notice_ GUARDED_BY(notice_mutex_);

  util::Mutex show_mutex_;
  std::function<void()> show_callback_ GUARDED_BY(show_mutex_);
  mutable util::Mutex hooks_mutex_;
  std::shared_ptr<const pipeline::SendHooks> send_hooks_ GUARDED_BY(hooks_mutex_);

  TallyLists lists_;
  jobs::ReconCache recon_;
  jobs::ReconStatements recon_statements_;
  std::filesystem::path downloads_;
  std::unique_ptr<service::Account> account_;
};

}  // namespace ov::bridge
