#pragma once

#include <memory>

#include "bridge/routes/import_bodies.h"
#include "pipeline/send.h"
#include "util/json.h"

namespace ov::bridge {

class BridgeState;

// /api/import after the sign-in guard; the caller holds the busy lock for the whole call.
// Checks the connection and the company, settles what an interrupted send left parked, reads
// the masters, maps and keys the rows, runs the data checks and then, unless told to check
// only or blocked, sends in parked batches. Always an answer for status 200: blocked (ok
// false, blocked true, issues, error), a dry run, nothing to send, or what the send did. The
// progress record is inactive again when it returns, whichever way it returns.
Json run_import(BridgeState& state, const ImportRequest& request);

// Points inside every send of this process where a test program steps in, for instance to
// end the process there; null (the default) sets none. The connector itself never sets them.
void set_send_hooks(std::shared_ptr<const pipeline::SendHooks> hooks);

}  // namespace ov::bridge
