#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store.h"
#include "diagnosis/diagnose.h"
#include "diagnosis/tally_health.h"
#include "repair/checks.h"
#include "repair/fixes.h"
#include "repair/system.h"
#include "tally/tally_client.h"
#include "util/clock.h"
#include "util/json.h"

namespace ov::jobs {

// What the troubleshooter changes besides the store, and whom it tells: the window keeps the
// selected company, TallyPrime's status and cached views that a new port or company makes stale.
class TroubleshootSurroundings {
 public:
  virtual ~TroubleshootSurroundings() = default;
  // The connector's TallyPrime port now (a fix may have changed it).
  virtual int tally_port() = 0;
  // The connector works on `name` from now on ("" for whichever is open); the store is the job's.
  virtual void select_company(const std::string& name) = 0;
  // Cached ledgers, voucher types and reconciliation lines are stale.
  virtual void lists_stale() = 0;
  // A connection check found TallyPrime answering or not, with `company` in front.
  virtual void tally_seen(bool reachable, const std::optional<std::string>& company) = 0;
};

// The connector's side of the troubleshooter at the moment of the call.
struct TroubleshootSettings {
  std::string tally_host = "127.0.0.1";
  std::string selected;        // the selected company, "" for whichever is open
  std::string version;         // the running connector's
  std::string latest_version;  // the newest the service offers
  std::string download_url;    // absolute address of the download
  std::string api_base;        // the service's base address
};

// Whatever the troubleshooter runs with, the run's clock included. The caller holds the busy
// lock around every job below.
struct TroubleshootContext {
  TroubleshootSurroundings& around;
  app::Store& store;
  const util::Clock& clock;
  TroubleshootSettings settings;
};

// Runs the troubleshooting checks in their fixed order over `system` (this computer).
repair::CheckReport run_troubleshooting(repair::System& system, const TroubleshootContext& context);

// Carries out one fix with its parameters (the fix's own record); never throws.
repair::FixResult apply_troubleshooting_fix(repair::System& system, const TroubleshootContext& context,
                                            std::string_view fix_id, const Json& params);

// Is TallyPrime usable now for the connector's company, and if not why.
struct DiagnoseOutcome {
  bool reachable = false;  // the connection check passed
  std::optional<diagnosis::ProbeSnapshot> probe;  // what was seen of TallyPrime when it did not
  std::vector<diagnosis::Issue> issues;
  std::string company;  // the company checked (reachable only)
  size_t pending = 0;   // vouchers still parked for it after settling

  bool usable() const { return reachable && !diagnosis::has_blocker(issues); }
};

// Checks the connection and the company and settles what an interrupted send left parked for
// that company, as a send would before posting anything; a company TallyPrime has not loaded
// keeps its parked vouchers (TallyPrime holds none of them there, which is no answer).
DiagnoseOutcome diagnose(const TroubleshootContext& context);

}  // namespace ov::jobs
