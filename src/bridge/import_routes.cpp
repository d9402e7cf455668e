#include "bridge/bridge_state.h"
#include "bridge/import_bodies.h"
#include "bridge/import_job.h"
#include "bridge/route_table.h"
#include "bridge/routes.h"
#include "bridge/statement_review.h"
#include "pipeline/progress.h"

namespace ov::bridge {

void add_import_routes(Routes& routes) {
  // Prepare takes the busy lock itself, only while it talks to TallyPrime.
  routes.post("/api/prepare", {.body = STATEMENT_BODY(), .sign_in = true}, [](Call& call) {
    return Reply::with_json(prepare_statement(call.state(), statement_request(call.body())));
  });

  routes.post("/api/preview", {.body = STATEMENT_BODY(), .sign_in = true}, [](Call& call) {
    return Reply::with_json(preview_statement(call.state(), statement_request(call.body())));
  });

  routes.post("/api/import", {.body = IMPORT_BODY(), .sign_in = true, .busy = Busy::waits}, [](Call& call) {
    return Reply::with_json(run_import(call.state(), import_request(call.body())));
  });

  // Never waits: a copy of the progress record, taken under its own short lock.
  routes.get("/api/import/progress", {}, [](Call&) { return Reply::with_json(pipeline::progress_snapshot().to_json()); });
}

}  // namespace ov::bridge
