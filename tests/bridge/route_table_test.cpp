// The bridge's route table, pinned: a route added, moved or given another gate, guard or
// busy policy shows here first.
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "app/config.h"
#include "bridge/frame/router.h"
#include "bridge/routes/route_table.h"
#include "bridge_fixture.h"
#include "eventually.h"
#include "raw_connection.h"

namespace ov::bridge::testing {
namespace {

// METHOD path, gate ("gate" or "open"), guard, busy policy.
const char* const ROUTE_TABLE[] = {
    "GET /api/state | gate | none | never",
    "POST /api/state/notice/dismiss | gate | none | never",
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
    "POST /api/export/reviewed-rows | gate | sign-in | never",
    "POST /api/export/sent-vouchers | gate | sign-in | never",
    "POST /api/tally/diagnose | gate | sign-in | waits",
    "POST /api/diagnostics/open | gate | none | never",
    "POST /api/troubleshoot/run | gate | window | tries 20 s",
    "POST /api/troubleshoot/fix | gate | window | tries 20 s",
    "POST /api/tally/show | gate | window | never",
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
    routes.post("/api/test/waits", {.busy = Busy::waits()}, [](Call&) { return Reply::ok(); });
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

TEST_F(BusyPolicyTest, RequestsWaitingForTheLockHoldNoWorker) {
  using namespace std::chrono_literals;
  const size_t waiting = ServerOptions().workers + 8;
  const std::string local_key = "X-OV-Local-Key: " + environment().local_key + "\r\n";
  std::vector<std::unique_ptr<RawConnection>> requests;
  {
    std::lock_guard<BusyLock> job(state_->busy());  // a job that a hung TallyPrime holds up
    for (size_t i = 0; i < waiting; ++i) {
      requests.push_back(std::make_unique<RawConnection>(port_));
      const char* path = i % 2 ? "/api/test/waits" : "/api/test/tries";
      requests.back()->send(std::string("POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + local_key +
                            "Content-Length: 0\r\n\r\n");
    }
    // One at the head of the line waits for the lock itself; the rest wait for their turn.
    ASSERT_TRUE(eventually([&] { return server_->jobs_waiting() == waiting - 1; })) << server_->jobs_waiting();

    httplib::Client window = client();
    window.set_read_timeout(10s);  // a bridge whose workers all wait would never answer
    for (const char* path : {"/api/state", "/api/import/progress", "/api/content", "/"}) {
      SCOPED_TRACE(path);
      auto got = window.Get(path, key());
      EXPECT_TRUE(got) << "a request that never takes the lock waited for it: " << httplib::to_string(got.error());
    }
  }
  for (size_t i = 0; i < waiting; ++i) {
    std::vector<RawResponse> answer = requests[i]->read_responses(1, 10s);
    ASSERT_EQ(answer.size(), 1u) << i;
    EXPECT_EQ(answer[0].status, 200) << "each ran once the lock was free";
  }
}

TEST_F(BusyPolicyTest, ARouteThatTriesGivesUpInTheLineToo) {
  std::lock_guard<BusyLock> job(state_->busy());
  const std::string request = "POST /api/test/tries HTTP/1.1\r\nHost: 127.0.0.1\r\nX-OV-Local-Key: " + environment().local_key +
                              "\r\nContent-Length: 0\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> tries;
  for (int i = 0; i < 3; ++i) {
    tries.push_back(std::make_unique<RawConnection>(port_));
    tries.back()->send(request);
  }
  ASSERT_TRUE(eventually([&] { return server_->jobs_waiting() == 2; }));
  // Two waiting may still be the first two, the third not yet in the line when the clock
  // moves, with a deadline a second later: the clock moves on before each answer is read.
  for (auto& connection : tries) {
    clock_->advance(1.0);
    std::vector<RawResponse> answer = connection->read_responses(1, std::chrono::seconds(10));
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].body, R"({"ok":false,"error":"busy","busy":true})");
  }
}

}  // namespace
}  // namespace ov::bridge::testing
