#pragma once

#include <string_view>

#include "tally/records.h"
#include "tally/reply_verdict.h"

namespace ov::tally {

// TallyPrime's answer to an import, read from the decoded and sanitized reply text without an
// XML parser: the counts, the line errors (trimmed, character references resolved as HTML5
// does) and the first 4000 characters as `raw`. Any text gives a record; never throws.
ImportResult read_import_reply(std::string_view reply);

// The same for a master write: counts and line errors, the latter trimmed only.
MasterResult read_master_reply(std::string_view reply);

// The same for a reply with its HTTP status, judged first (judge_import): a refusal of the
// whole request or an unreadable reply is said in `reply` and `reason`, with no counts.
ImportResult read_import_reply(const GatewayReply& reply);
MasterResult read_master_reply(const GatewayReply& reply);

}  // namespace ov::tally
