#include "bridge/routes/books_bodies.h"
#include "bridge/routes/bulk_edit_replies.h"
#include "bridge/routes/recon_replies.h"
#include "bridge/routes/recon_statement_replies.h"
#include "bridge/routes/route_table.h"
#include "bridge/routes/undo_reply.h"

namespace ov::bridge {
namespace {

// Guarded; the busy lock only while TallyPrime is asked, so a cached reconciliation list
// never waits on a job.
RouteOptions guarded_part() { return {.sign_in = true, .busy = Busy::waits_for_part()}; }

}  // namespace

void add_recon_routes(Routes& routes) {
  routes.get("/api/tally/recon", guarded_part(), [](Call& call) {
    return recon_lines_reply(call, {call.query("bank"), call.query("status"), call.query("q")},
                             refresh_asked(call.query("refresh")));
  });
  routes.post<ReconSetRequest>("/api/tally/recon/set", guarded_part(), recon_set_reply);
  routes.post<ReconUndoRequest>("/api/tally/recon/undo", guarded_part(), recon_undo_reply);
  routes.post<ReconMatchRequest>("/api/tally/recon/match", guarded_part(), recon_match_reply);
  routes.post<ReconRejectRequest>("/api/tally/recon/reject", {.sign_in = true, .busy = Busy::never()},
                                  recon_reject_reply);
  routes.get("/api/tally/recon/brs", guarded_part(),
             [](Call& call) { return recon_brs_reply(call, call.query("bank"), call.query("asOf")); });
  routes.post<BrsExportRequest>("/api/tally/recon/brs/export", guarded_part(), recon_brs_export_reply);
}

void add_bulk_edit_routes(Routes& routes) {
  routes.get("/api/tally/my-vouchers", {.sign_in = true, .busy = Busy::never()}, my_vouchers_reply);
  routes.post<VoucherBulkRequest>("/api/tally/vouchers/bulk-edit", guarded_part(), voucher_bulk_edit_reply);
  routes.post<LedgerBulkRequest>("/api/tally/ledgers/bulk-edit", guarded_part(), ledger_bulk_edit_reply);
  routes.post<UndoRequest>("/api/tally/imports/undo", guarded_part(), import_undo_reply);
}

}  // namespace ov::bridge
