#include "bridge/books_bodies.h"
#include "bridge/bulk_edit_job.h"
#include "bridge/recon_job.h"
#include "bridge/route_table.h"
#include "bridge/routes.h"

namespace ov::bridge {

// Each takes the busy lock itself, only while it talks to TallyPrime: a cached reconciliation
// list and the voucher list never wait on a job.
void add_recon_routes(Routes& routes) {
  routes.get("/api/tally/recon", {.sign_in = true}, [](Call& call) {
    return recon_lines_reply(call.state(), {call.query("bank"), call.query("status"), call.query("q")},
                             refresh_asked(call.query("refresh")));
  });
  routes.post("/api/tally/recon/set", {.body = RECON_SET_BODY(), .sign_in = true},
              [](Call& call) { return recon_set_reply(call.state(), call.body()); });
}

void add_bulk_edit_routes(Routes& routes) {
  routes.get("/api/tally/my-vouchers", {.sign_in = true}, [](Call& call) { return my_vouchers_reply(call.state()); });
  routes.post("/api/tally/vouchers/bulk-edit", {.body = VOUCHER_BULK_BODY(), .sign_in = true},
              [](Call& call) { return voucher_bulk_edit_reply(call.state(), call.body()); });
  routes.post("/api/tally/ledgers/bulk-edit", {.body = LEDGER_BULK_BODY(), .sign_in = true},
              [](Call& call) { return ledger_bulk_edit_reply(call.state(), call.body()); });
  routes.post("/api/tally/imports/undo", {.body = UNDO_BODY(), .sign_in = true},
              [](Call& call) { return import_undo_reply(call.state(), call.body()); });
}

}  // namespace ov::bridge
