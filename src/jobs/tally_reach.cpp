#include "jobs/tally_reach.h"

#include "tally/tally_error.h"

namespace ov::jobs {

TallyReach reach_tally(tally::TallyClient& client) {
  TallyReach reach;
  reach.address = client.base_url();
  reach.reachable = client.ping();
  if (!reach.reachable) return reach;
  try {
    const tally::Outcome<std::optional<std::string>> in_front = client.current_company();
    if (in_front.answered()) reach.company = in_front.answer();
    else reach.company_unread = tally::no_answer_text(in_front);
  } catch (const tally::TallyError&) {
    reach.company.reset();
  }
  return reach;
}

}  // namespace ov::jobs
