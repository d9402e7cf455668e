#pragma once

#include <optional>
#include <string>

#include "tally/tally_client.h"

namespace ov::jobs {

// What a look at TallyPrime found.
struct TallyReach {
  bool reachable = false;              // the gateway answered the health check
  std::optional<std::string> company;  // the company in front; none when none is open or unknown
  // Why the company in front is not known though TallyPrime answered: its refusal or what was
  // wrong with its reply (no_answer_text); "" when the read was answered.
  std::string company_unread;
  std::string address;                 // the gateway's base URL
};

// Asks the gateway whether it answers and, when it does, which company is in front (none when
// that read fails). The caller holds the busy lock around it.
TallyReach reach_tally(tally::TallyClient& client);

}  // namespace ov::jobs
