#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/router.h"
#include "bridge/routes/import_bodies.h"
#include "bridge/routes/review_grid.h"
#include "bridge/routes/route_table.h"
#include "jobs/review.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/learned_ledgers.h"

namespace ov::bridge {
namespace {

// The company named, else the one an import would go to now.
std::string company_or_current(BridgeState& state, const std::string& named) {
  return named.empty() ? jobs::import_company(state.selected_company(), state.tally_status().company) : named;
}

}  // namespace

void add_learned_routes(Routes& routes) {
  // Memory only: the store keeps the lessons, most recently taught first in the list.
  routes.get("/api/learned", {.sign_in = true, .busy = Busy::never()}, [](Call& call) {
    BridgeState& state = call.state();
    const std::string company = company_or_current(state, call.query("company"));
    const std::vector<app::Lesson> lessons = pipeline::company_lessons(state.store(), company);
    Json list = Json::array();
    for (auto it = lessons.rbegin(); it != lessons.rend(); ++it) list.push_back(lesson_json(*it));
    return Reply::ok(Json{{"company", company}, {"lessons", std::move(list)}, {"max", pipeline::MAX_LESSONS}});
  });

  // Forgets under every spelling of the company's name, as its lessons are read.
  routes.post<ForgetLessonsRequest>(
      "/api/learned/forget", {.sign_in = true, .busy = Busy::never()},
      [](Call& call, const ForgetLessonsRequest& body) {
        BridgeState& state = call.state();
        const std::string company = company_or_current(state, body.company);
        int forgotten = 0;
        app::SaveStatus saved;
        for (const std::string& name : pipeline::spellings_in_store(state.store(), company)) {
          app::Store::LessonsForgotten outcome = state.store().forget_lessons(name, body.lessons);
          forgotten += outcome.forgotten;
          if (saved && !outcome.saved) saved = std::move(outcome.saved);
        }
        if (!saved) return Reply::failure(500, "The connector could not save its records: " + saved.error());
        return Reply::ok(Json{{"company", company}, {"forgotten", forgotten}});
      });
}

}  // namespace ov::bridge
