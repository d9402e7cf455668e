// /api/state, /show, the index page and the two guards, through a real bridge.
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "app/config.h"
#include "bridge/frame/guards.h"
#include "bridge/frame/router.h"
#include "bridge_fixture.h"
#include "tally/tally_client.h"

namespace ov::bridge::testing {
namespace {

using namespace std::chrono_literals;

class StateRouteTest : public BridgeTest {
 protected:
  void add_routes(Routes& routes) override {
    routes.post("/api/test/guarded", {.sign_in = true, .busy = Busy::never()}, [](Call&) { return Reply::ok(); });
    routes.post("/api/test/window", {.window_only = true, .busy = Busy::never()}, [](Call&) { return Reply::ok(); });
  }

  Json state() { return json_of(get("/api/state")); }

  // Holds the busy lock on another thread while the job's gateway request goes unanswered,
  // as an import does when TallyPrime shows a dialog. Released by release().
  void start_hung_job() {
    tally_.set_fault(sim::Fault::no_answer());
    std::promise<void> holding;
    auto held = holding.get_future();
    job_ = std::thread([this, holding = std::move(holding)]() mutable {
      std::lock_guard<BusyLock> busy(state_->busy());
      holding.set_value();
      state_->client().ping();
    });
    held.wait();
  }
  void release_job() {
    tally_.clear_faults();
    if (job_.joinable()) job_.join();
  }
  void TearDown() override {
    release_job();
    BridgeTest::TearDown();
  }

  std::thread job_;
};

TEST_F(StateRouteTest, BeforeTheFirstProbeTallyIsChecking) {
  Json s = state();
  EXPECT_EQ(s["version"], "4.5");
  EXPECT_EQ(s["brand"], "Ordovan");
  EXPECT_EQ(s["tally"], (Json{{"reachable", false},
                              {"company", nullptr},
                              {"port", ""},
                              {"checking", true},
                              {"working", false},
                              {"selected", ""}}));
  EXPECT_EQ(s["loggedIn"], false);
  EXPECT_EQ(s["user"], nullptr);
  EXPECT_EQ(s["storeError"], "");
}

// A state file cut short when the bridge starts: the first save moves it aside, and the
// status tells the user where it went.
class DamagedStateTest : public StateRouteTest {
 protected:
  void SetUp() override {
    std::ofstream(dir_.path() / "state.json") << R"({"token": "", "user": null, "imported": {"Acme": {"f1": "t)";
    StateRouteTest::SetUp();
  }
};

TEST_F(DamagedStateTest, TheStatusSaysWhereTheDamagedFileWent) {
  const std::string shown = state()["storeError"];
  EXPECT_NE(shown.find((dir_.path() / "state.json.damaged-").string()), std::string::npos) << shown;
  EXPECT_EQ(store_->imported_keys("Acme").size(), 0u) << "the cut fingerprint was not whole";
}

TEST_F(StateRouteTest, WithoutAnyConfigurationTheStateDefaultsAreReported) {
  Json s = state();
  EXPECT_EQ(s["config"], (Json{{"enabled", true},
                               {"requireLogin", true},
                               {"minVersion", "1.0.0"},
                               {"latestVersion", "4.5"},
                               {"downloadUrl", "/tally-connector"},
                               {"message", ""},
                               {"apiBase", ""}}));
  EXPECT_EQ(s["updateRequired"], false);
  EXPECT_EQ(service_.count_calls("/api/tally-connector/config"), 0) << "/api/state must not fetch";
}

TEST_F(StateRouteTest, ConfigurationMembersFallBackOneByOne) {
  service_.set_config(Json{{"message", "Maintenance tonight"}, {"minVersion", "4.5.1"}, {"apiBase", " https://api.example.com/ "}});
  state_->refresh_config();
  Json s = state();
  EXPECT_EQ(s["config"]["message"], "Maintenance tonight");
  EXPECT_EQ(s["config"]["apiBase"], "https://api.example.com");
  EXPECT_EQ(s["config"]["latestVersion"], "1.0.0") << "the fetched record carries DEFAULT_CONFIG's value";
  EXPECT_EQ(s["updateRequired"], true);
}

TEST_F(StateRouteTest, AfterAProbeTheStatusIsReported) {
  state_->tally_state(true);
  Json t = state()["tally"];
  EXPECT_EQ(t["reachable"], true);
  EXPECT_EQ(t["company"], "Sharma & Sons Traders");
  EXPECT_EQ(t["port"], "http://127.0.0.1:" + std::to_string(tally_.port()));
  EXPECT_EQ(t["checking"], false);
}

TEST_F(StateRouteTest, SelectedCompanyComesFromTheStoreWhenTheServerStarts) {
  EXPECT_EQ(state()["tally"]["selected"], "");
  EXPECT_TRUE(store_->set_company("Verma General Stores"));
  state_->on_server_start();
  EXPECT_EQ(state()["tally"]["selected"], "Verma General Stores");
}

TEST_F(StateRouteTest, WhileAJobHoldsTheBusyLockStateAnswersAtOnceWithTheEarlierStatus) {
  state_->tally_state(true);
  start_hung_job();
  auto started = std::chrono::steady_clock::now();
  Json t = state()["tally"];
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 2s) << "the status poll waited for the job";
  EXPECT_EQ(t["working"], true);
  EXPECT_EQ(t["reachable"], true);
  EXPECT_EQ(t["company"], "Sharma & Sons Traders");
  release_job();
  EXPECT_EQ(state()["tally"]["working"], false);
}

TEST_F(StateRouteTest, RecheckWaitsForTheBusyLock) {
  start_hung_job();
  auto recheck = std::async(std::launch::async, [this] { return json_of(post("/api/recheck", "")); });
  EXPECT_EQ(recheck.wait_for(300ms), std::future_status::timeout) << "re-check ran beside the job";
  release_job();
  Json r = recheck.get();
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["tally"]["reachable"], true);
}

TEST_F(StateRouteTest, LoggedInNeedsATokenAndAUserRecord) {
  struct Case {
    const char* token;
    std::optional<Json> user;
    bool logged_in;
  } cases[] = {
      {"tok", Json{{"email", "a@b.example"}}, true},
      {"tok", std::nullopt, false},
      {"tok", Json::object(), false},
      {"", Json{{"email", "a@b.example"}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(store_->set_session(c.token, c.user));
    Json s = state();
    EXPECT_EQ(s["loggedIn"], c.logged_in) << c.token << " " << (c.user ? c.user->dump() : "none");
    EXPECT_EQ(s["user"], c.user ? *c.user : Json());
  }
}

TEST_F(StateRouteTest, SignInGuardFollowsRequireLogin) {
  const Json refusal = {{"ok", false}, {"code", "login_required"}, {"message", "Please sign in to the Rovuv Ozuriveva."}};
  struct Case {
    const char* name;
    Json config;
    const char* token;
    int status;
  } cases[] = {
      {"required, signed out", {{"requireLogin", true}}, "", 401},
      {"required, signed in", {{"requireLogin", true}}, "tok", 200},
      {"not required, signed out", {{"requireLogin", false}}, "", 200},
      {"missing, signed out", Json::object(), "", 401},
      {"null counts as required", {{"requireLogin", nullptr}}, "", 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service_.set_config(c.config);
    EXPECT_TRUE(store_->set_session(c.token, c.token[0] ? std::optional<Json>(Json{{"email", "a@b.example"}}) : std::nullopt));
    clock_->advance(CONFIG_MAX_AGE + 1);  // the guard reads a fresh configuration
    auto r = post("/api/test/guarded", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 401) {
      EXPECT_EQ(json_of(r), refusal);
    }
  }
}

TEST_F(StateRouteTest, SignInGuardUsesTheCachedConfiguration) {
  service_.set_config(Json{{"requireLogin", false}});
  ASSERT_EQ(post("/api/test/guarded", "{}")->status, 200);
  service_.set_config(Json{{"requireLogin", true}});
  clock_->advance(CONFIG_MAX_AGE - 1);
  EXPECT_EQ(post("/api/test/guarded", "{}")->status, 200);
  clock_->advance(2);
  EXPECT_EQ(post("/api/test/guarded", "{}")->status, 401);
  EXPECT_EQ(service_.count_calls("/api/tally-connector/config"), 2);
}

TEST_F(StateRouteTest, WindowOnlyGuardWantsTheKeyNotTheOrigin) {
  const std::string& site = environment().allowed_origins.front();
  auto by_origin = post("/api/test/window", "{}", {{"Origin", site}});
  ASSERT_TRUE(by_origin);
  EXPECT_EQ(by_origin->status, 403);
  EXPECT_EQ(json_of(by_origin), (Json{{"ok", false}, {"error", "Only the connector window can do this."}}));
  EXPECT_EQ(post("/api/test/window", "{}")->status, 200);
}

TEST_F(StateRouteTest, ShowCallsTheCallbackAndIgnoresItsFailure) {
  auto r = get("/show", {});
  EXPECT_EQ(json_of(r), (Json{{"ok", true}})) << "no window registered";

  std::atomic<int> shown{0};
  state_->set_show_callback([&] { ++shown; });
  EXPECT_EQ(json_of(get("/show", {})), (Json{{"ok", true}}));
  EXPECT_EQ(shown.load(), 1);

  state_->set_show_callback([] { throw std::runtime_error("window gone"); });
  auto failing = get("/show", {});
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->status, 200);
  EXPECT_EQ(json_of(failing), (Json{{"ok", true}}));
}

}  // namespace
}  // namespace ov::bridge::testing
