#pragma once

#include "bridge/reply.h"
#include "books/recon_view.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// GET /api/tally/recon: the bank lines of the company's books with their bankers' dates,
// filtered and searched. A fresh cached read is answered from memory without waiting for the
// busy lock; otherwise, holding it, TallyPrime is probed and the register read once.
Reply recon_lines_reply(BridgeState& state, const books::ReconQuery& query, bool refresh);

// POST /api/tally/recon/set: the edits of a RECON_SET_BODY, made and verified through the
// books module under the busy lock, the cache patched from the edits that TallyPrime shows.
Reply recon_set_reply(BridgeState& state, const Json& body);

// "1", "true" or "yes" in any case, with spaces around.
bool refresh_asked(const std::string& value);

}  // namespace ov::bridge
