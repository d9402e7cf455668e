#include "jobs/tally_reach.h"

#include "tally/tally_error.h"

namespace ov::jobs {

TallyReach reach_tally(tally::TallyClient& client) {
  TallyReach reach;
  reach.address = client.base_url();
  reach.reachable = client.ping();
  if (!reach.reachable) return reach;
  try {
    reach.company = client.current_company();
  } catch (const tally::TallyError&) {
    reach.company.reset();
  }
  return reach;
}

}  // namespace ov::jobs
