#pragma once

#include <string>

#include "pipeline/send.h"
#include "repair/context.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// The connector's side of the troubleshooter at this moment: the port and company, clients
// for TallyPrime, the store and the caches, the version and the service's configuration. A
// fix's changes of port or company go to the store and the bridge at once. Built for each run
// of the checks or each fix, under the busy lock.
repair::Context troubleshoot_context(BridgeState& state);

// Settles what an interrupted send left parked for the company `checked` names (recording what
// landed), unless the company checks found a blocker: asked about a company it has not loaded,
// TallyPrime holds none of its vouchers, which would read as "nothing landed" and clear the
// records of vouchers that are in the books. What it records is stamped on `clock`.
std::vector<diagnosis::Issue> settle_checked_company(tally::TallyClient& client, app::Store& store,
                                                    const pipeline::CompanyCheck& checked, const util::Clock& clock);

// Where the update is downloaded: the configuration's downloadUrl as it is when it is already
// a web address, else that path after `base` ("/tally-connector" when empty).
std::string download_address(const Json& config, const std::string& base);

}  // namespace ov::bridge
