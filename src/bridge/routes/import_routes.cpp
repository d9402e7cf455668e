#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/import_bodies.h"
#include "bridge/routes/import_job.h"
#include "bridge/routes/route_table.h"
#include "bridge/routes/statement_review.h"
#include "tally/exchange_watch.h"

namespace ov::bridge {

void add_import_routes(Routes& routes) {
  // Prepare holds the busy lock only while it talks to TallyPrime, not while it maps rows.
  routes.post<StatementRequest>("/api/prepare", {.sign_in = true, .busy = Busy::waits_for_part()},
                                [](Call& call, const StatementRequest& body) {
                                  return Reply::with_json(prepare_statement(call.state(), body, call.busy_section()));
                                });

  routes.post<StatementRequest>("/api/preview", {.sign_in = true, .busy = Busy::never()},
                                [](Call& call, const StatementRequest& body) {
                                  return Reply::with_json(preview_statement(call.state(), body));
                                });

  routes.post<ImportRequest>("/api/import", {.sign_in = true, .busy = Busy::waits()},
                             [](Call& call, const ImportRequest& body) {
                               return Reply::with_json(run_import(call.state(), body, call.progress()));
                             });

  // How far the running job has come, copied under short locks: never waits for the send.
  routes.get("/api/import/progress", {.busy = Busy::never()},
             [](Call& call) {
               Json progress = call.running_progress().to_json();
               progress["stalled"] = tally::exchange_stalled();
               return Reply::with_json(progress);
             });
}

}  // namespace ov::bridge
