#pragma once

#include <string>

#include "jobs/diagnose.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// The troubleshooting jobs' surroundings in the bridge: the port and selected company it holds,
// the status bar, and the caches a new port or company makes stale.
class BridgeTroubleshootSurroundings final : public jobs::TroubleshootSurroundings {
 public:
  explicit BridgeTroubleshootSurroundings(BridgeState& state) : state_(state) {}
  int tally_port() override;
  void select_company(const std::string& name) override;
  void lists_stale() override;
  void tally_seen(bool reachable, const std::optional<std::string>& company) override;

 private:
  BridgeState& state_;
};

// A troubleshooting job's context for one call, from the bridge's state at this moment: the
// port and company, the store, the version and the service's configuration. Built for each
// run of the checks, each fix and each diagnosis, under the busy lock.
class TroubleshootCall {
 public:
  explicit TroubleshootCall(BridgeState& state);
  TroubleshootCall(const TroubleshootCall&) = delete;
  TroubleshootCall& operator=(const TroubleshootCall&) = delete;
  const jobs::TroubleshootContext& context() const { return context_; }

 private:
  BridgeTroubleshootSurroundings around_;
  jobs::TroubleshootContext context_;
};

// Where the update is downloaded: the configuration's downloadUrl as it is when it is already
// a web address, else that path after `base` ("/tally-connector" when empty).
std::string download_address(const Json& config, const std::string& base);

}  // namespace ov::bridge
