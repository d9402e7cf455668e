// The bridge's route table, pinned: a route added, moved or given another gate, guard or
// busy policy shows here first.
#include <future>
#include <mutex>

#include "bridge/frame/router.h"
#include "bridge/routes/route_table.h"
#include "bridge_fixture.h"

namespace ov::bridge::testing {
namespace {

// METHOD path, gate ("gate" or "open"), guard, busy policy.
const char* const ROUTE_TABLE[] = {
    "GET /api/state | gate | none | never",
    "GET /show | open | none | never",
    "GET / | open | none | never",
    "POST /api/recheck | gate | none | waits",
    "GET /api/tally/companies | gate | sign-in | waits",
    "POST /api/tally/company | gate | sign-in | waits for part",
    "GET /api/tally/ledgers | gate | sign-in | waits",
    "POST /api/tally/ledger | gate | sign-in | waits",
    "POST /api/tally/voucher-type | gate | sign-in | waits for part",
    "GET /api/tally/voucher-types | gate | sign-in | waits",
    "GET /api/tally/vouchers | gate | sign-in | waits for part",
    "GET /api/companies | gate | sign-in | waits",
    "POST /api/prepare | gate | sign-in | waits for part",
    "POST /api/preview | gate | sign-in | never",
    "POST /api/import | gate | sign-in | waits",
    "GET /api/import/progress | gate | none | never",
    "GET /api/learned | gate | sign-in | never",
    "POST /api/learned/forget | gate | sign-in | never",
    "POST /api/login | gate | none | never",
    "POST /api/logout | gate | none | never",
    "POST /api/login/google/start | gate | none | never",
    "GET /auth/connector | open | none | never",
    "GET /api/content | gate | none | never",
    "POST /api/convert | gate | sign-in | never",
    "GET /api/history | gate | none | never",
    "GET /api/conversion/{cid:int} | gate | sign-in | never",
    "POST /api/export-excel | gate | sign-in | never",
    "POST /api/open-folder | gate | none | never",
    "GET /api/tally/recon | gate | sign-in | waits for part",
    "POST /api/tally/recon/set | gate | sign-in | waits for part",
    "POST /api/tally/recon/undo | gate | sign-in | waits for part",
    "POST /api/tally/recon/match | gate | sign-in | waits for part",
    "POST /api/tally/recon/reject | gate | sign-in | never",
    "GET /api/tally/recon/brs | gate | sign-in | waits for part",
    "POST /api/tally/recon/brs/export | gate | sign-in | waits for part",
    "GET /api/tally/my-vouchers | gate | sign-in | never",
    "POST /api/tally/vouchers/bulk-edit | gate | sign-in | waits for part",
    "POST /api/tally/ledgers/bulk-edit | gate | sign-in | waits for part",
    "POST /api/tally/imports/undo | gate | sign-in | waits for part",
    "POST /api/tally/diagnose | gate | sign-in | waits",
    "POST /api/diagnostics/open | gate | none | never",
    "POST /api/troubleshoot/run | gate | window | tries 20 s",
    "POST /api/troubleshoot/fix | gate | window | tries 20 s",
    "GET /api/troubleshoot/library | gate | none | never",
    "GET /api/start-at-login | gate | none | never",
    "POST /api/start-at-login | gate | window | never",
};

std::string line_of(const RouteEntry& e) {
  return e.method + " " + e.path + " | " + (e.gated ? "gate" : "open") + " | " + e.guard + " | " + e.busy;
}

TEST(RouteTable, EveryRouteWithItsGateGuardAndBusyPolicy) {
  Routes routes;
  add_all_routes(routes);
  std::vector<std::string> actual;
  for (const RouteEntry& e : routes.entries()) actual.push_back(line_of(e));
  EXPECT_EQ(actual, std::vector<std::string>(std::begin(ROUTE_TABLE), std::end(ROUTE_TABLE)));
}

// The frame's busy policies, on test routes against the real bridge.
class BusyPolicyTest : public BridgeTest {
 protected:
  void add_routes(Routes& routes) override {
    routes.post("/api/test/tries", {.busy = Busy::tries(std::chrono::seconds(1), Reply::failure(200, "busy", {{"busy", true}}))},
                [](Call&) { return Reply::ok(); });
    routes.post("/api/test/part", {.busy = Busy::waits_for_part()}, [](Call& call) {
      const bool held_inside = call.holding_busy([&] { return call.state().busy().held(); });
      return Reply::ok(Json{{"heldInside", held_inside}, {"heldAfter", call.state().busy().held()}});
    });
    routes.post("/api/test/unowned-part", {.busy = Busy::waits()}, [](Call& call) {
      call.holding_busy([] {});
      return Reply::ok();
    });
  }
};

TEST_F(BusyPolicyTest, TriesGivesUpWithTheRoutesRefusalAndRunsOnceFree) {
  {
    std::lock_guard<BusyLock> job(state_->busy());
    auto answer = std::async(std::launch::async, [&] { return post("/api/test/tries", ""); });
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "waits while the bridge's clock has not reached the limit";
    clock_->advance(1.0);
    auto refused = answer.get();
    ASSERT_TRUE(refused);
    EXPECT_EQ(json_of(refused), (Json{{"ok", false}, {"error", "busy"}, {"busy", true}}));
  }
  EXPECT_EQ(json_of(post("/api/test/tries", "")), (Json{{"ok", true}}));
}

TEST_F(BusyPolicyTest, WaitsForPartHoldsTheLockOnlyAroundThatPart) {
  std::unique_lock<BusyLock> job(state_->busy());
  auto answer = std::async(std::launch::async, [&] { return post("/api/test/part", ""); });
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "waits for the job";
  job.unlock();
  auto r = answer.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(json_of(r), (Json{{"ok", true}, {"heldInside", true}, {"heldAfter", false}}));
  EXPECT_EQ(post("/api/test/unowned-part", "")->status, 500) << "a part needs the route to declare it";
}

}  // namespace
}  // namespace ov::bridge::testing
