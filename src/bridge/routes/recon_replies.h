#pragma once

#include <string>

#include "books/recon_view.h"
#include "bridge/frame/router.h"
#include "bridge/routes/books_bodies.h"
#include "bridge/routes/books_surroundings.h"
#include "jobs/reconcile.h"

namespace ov::bridge {

class BridgeState;

// The lists a reconciliation shows, from the bridge's caches, and the company its status saw.
class BridgeReconLists final : public jobs::ReconLists {
 public:
  explicit BridgeReconLists(BridgeState& state) : state_(state) {}
  std::string known_company() override;
  tally::Outcome<std::vector<tally::LedgerEntry>> ledgers(tally::TallyClient& client) override;
  tally::Outcome<std::vector<tally::VoucherTypeEntry>> voucher_types(tally::TallyClient& client) override;

 private:
  BridgeState& state_;
};

// A reconciliation job's context for one call: the bridge's caches, and the busy lock as the
// call takes it. Lives as long as the call.
class ReconCall {
 public:
  explicit ReconCall(Call& call);
  ReconCall(const ReconCall&) = delete;
  ReconCall& operator=(const ReconCall&) = delete;
  const jobs::ReconContext& context() const { return context_; }

 private:
  BridgeBooksSurroundings books_;
  BridgeReconLists lists_;
  jobs::ReconContext context_;
};

// A refusal as the window is told it, with its status.
Reply refusal_reply(const jobs::ReconRefused& refused);

// GET /api/tally/recon (declared Busy::waits_for_part): the bank lines of the company's books
// with their bankers' dates, filtered and searched.
Reply recon_lines_reply(Call& call, const books::ReconQuery& query, bool refresh);

// POST /api/tally/recon/set (declared Busy::waits_for_part): the edits made and verified.
Reply recon_set_reply(Call& call, const ReconSetRequest& request);

// POST /api/tally/recon/undo: the bankers' dates a write set put back as they were, through
// the same verified alteration, for the lines that still hold them.
Reply recon_undo_reply(Call& call, const ReconUndoRequest& request);

// POST /api/tally/recon/reject: the pair is not proposed again.
Reply recon_reject_reply(Call& call, const ReconRejectRequest& request);

// "1", "true" or "yes" in any case, with spaces around.
bool refresh_asked(const std::string& value);

}  // namespace ov::bridge
