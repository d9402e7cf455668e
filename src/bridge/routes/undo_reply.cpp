#include "bridge/routes/undo_reply.h"

#include "bridge/bridge_state.h"
#include "bridge/routes/book_json.h"
#include "bridge/routes/route_helpers.h"
#include "jobs/undo.h"
#include "util/text.h"

namespace ov::bridge {
namespace {

// "Deleted 2 of 3 vouchers from Tally.", or in a dry run "Would delete …".
std::string vouchers_message(bool dry_run, size_t gone, size_t total) {
  return std::string(dry_run ? "Would delete " : "Deleted ") + std::to_string(gone) + " of " +
         util::count_of(static_cast<long long>(total), "voucher", "vouchers") + " from Tally.";
}

Json undo_json(const UndoRequest& request, const jobs::UndoOutcome& outcome) {
  Json gone = Json::array(), left = Json::array();
  for (const books::UndoneVoucher& u : outcome.vouchers) {
    Json v = book_voucher_json(u.voucher);
    if (u.gone) {
      gone.push_back(std::move(v));
    } else {
      v["error"] = u.error;
      left.push_back(std::move(v));
    }
  }
  Json out{{"dryRun", request.dry_run},
           {"stamp", request.stamp},
           {request.dry_run ? "wouldDelete" : "deleted", gone},
           {"left", left}};
  // The records are forgotten in memory either way; the next save that succeeds writes that.
  if (!outcome.saved) out["storeError"] = outcome.saved.error();
  return out;
}

}  // namespace

Reply import_undo_reply(Call& call, const UndoRequest& request) {
  BridgeState& state = call.state();
  if (books::import_stamp(request.stamp + "-") != request.stamp) return Reply::failure(400, "Choose an import to undo.");

  std::optional<jobs::UndoOutcome> outcome;
  const std::optional<Reply> refused = call.holding_busy([&]() -> std::optional<Reply> {
    const std::optional<TallyStatus> status = probe_reachable(state);
    if (!status) return not_reachable();
    const std::string company = state.books_company(*status);
    tally::TallyClient client = state.client_for(company);
    outcome = jobs::undo_import({client, state.store(), company}, {request.stamp, request.dry_run});
    return std::nullopt;
  });
  if (refused) return *refused;
  if (outcome->end == jobs::UndoEnd::not_in_book) return Reply::failure(404, "That import is not in this connector's book.");
  if (!request.dry_run) state.recon_cache_stale();

  Json out = undo_json(request, *outcome);
  const size_t gone = outcome->gone();
  if (gone == 0 && outcome->gateway_error) return Reply::failure(502, *outcome->gateway_error, out);
  out["message"] = vouchers_message(request.dry_run, gone, outcome->vouchers.size());
  return Reply::ok(out);
}

}  // namespace ov::bridge
