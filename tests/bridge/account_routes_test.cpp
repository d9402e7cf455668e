// Sign-in, sign-out, the browser sign-in, the session re-check and the UI content through the
// real bridge against the service simulator.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>

#include "app/store.h"
#include "eventually.h"
#include "service/account.h"
#include "service_fixture.h"

namespace ov::bridge::testing {
namespace {

using sim::ServiceFault;
using sim::ServiceSimulator;

const std::string LOGIN = "/api/auth/login";
const std::string SESSION = "/api/auth/session";
const std::string EXCHANGE = "/api/tally-connector/exchange";

class AccountRoutesTest : public ServiceRoutesTest {
 protected:
  Json login(const std::string& email, const std::string& password, int expected_status) {
    auto r = post("/api/login", Json{{"email", email}, {"password", password}}.dump());
    EXPECT_TRUE(r);
    if (!r) return Json();
    EXPECT_EQ(r->status, expected_status) << r->body;
    return json_of(r);
  }
  bool logged_in() { return json_of(get("/api/state"))["loggedIn"].get<bool>(); }

  // Plays the user's browser: opens the address the connector opened, follows the service's
  // redirect to the connector's landing page and returns that page's reply.
  httplib::Result browse_sign_in(const std::string& url, std::string* landing = nullptr) {
    const std::string base = service_.base_url();
    EXPECT_EQ(url.rfind(base, 0), 0u) << url;
    httplib::Client site("127.0.0.1", service_.port());
    auto redirect = site.Get(url.substr(base.size()));
    EXPECT_TRUE(redirect && redirect->status == 302);
    const std::string location = redirect ? redirect->get_header_value("Location") : "";
    const std::string bridge = "http://127.0.0.1:" + std::to_string(port_);
    EXPECT_EQ(location.rfind(bridge + "/auth/connector?code=", 0), 0u) << location;
    if (landing) *landing = location.substr(bridge.size());
    return get(location.substr(bridge.size()), {});  // the browser has no local key
  }
  std::string start_browser_sign_in() {
    Json started = json_of(post("/api/login/google/start", ""));
    EXPECT_EQ(started["ok"], true) << started.dump();
    return started.value("url", "");
  }
};

TEST_F(AccountRoutesTest, PasswordSignInThenSignOut) {
  EXPECT_EQ(login("  " + std::string(ServiceSimulator::DEMO_EMAIL) + "\t", ServiceSimulator::DEMO_PASSWORD, 200),
            (Json{{"ok", true}}));
  const Json sent = Json::parse(service_.calls()[service_.calls().size() - 2].body);
  EXPECT_EQ(sent["email"], ServiceSimulator::DEMO_EMAIL) << "sent trimmed";
  Json state = json_of(get("/api/state"));
  EXPECT_TRUE(state["loggedIn"]);
  EXPECT_EQ(state["user"], ServiceSimulator::demo_user());

  const size_t calls = service_.calls().size();
  EXPECT_EQ(json_of(post("/api/logout", "")), (Json{{"ok", true}}));
  EXPECT_FALSE(logged_in());
  EXPECT_EQ(store_->token(), "");
  EXPECT_EQ(Json::parse(std::ifstream(store_->path()))["token"], "");
  EXPECT_EQ(service_.calls().size(), calls) << "the service is not told";
}

TEST_F(AccountRoutesTest, SignInFailuresStoreNothing) {
  struct Case {
    const char* what;
    std::optional<ServiceFault> fault;
    std::string password;
    std::string error;
  };
  const Case cases[] = {
      {"wrong password", std::nullopt, "wrong", "Invalid email or password."},
      {"200 without a token", ServiceFault::with_status(200, R"({"user":{"email":"x"}})"), ServiceSimulator::DEMO_PASSWORD,
       "Login succeeded but no session token was returned."},
      {"unreachable", ServiceFault::cut(), ServiceSimulator::DEMO_PASSWORD,
       "Cannot reach " + service_.base_url() + ". Check your internet connection."},
      // The service hands out a token its own session check refuses at once.
      {"new session rejected", std::nullopt, ServiceSimulator::DEMO_PASSWORD,
       "The service did not accept the new sign-in. Please try again."},
  };
  for (const Case& c : cases) {
    service_.clear_faults();
    if (c.fault) service_.set_fault(LOGIN, *c.fault);
    if (std::string(c.what) == "new session rejected") service_.set_fault(SESSION, ServiceFault::with_status(401, "{}"));
    EXPECT_EQ(login(ServiceSimulator::DEMO_EMAIL, c.password, 401), (Json{{"ok", false}, {"error", c.error}})) << c.what;
    EXPECT_EQ(store_->token(), "") << c.what;
    EXPECT_FALSE(logged_in()) << c.what;
  }
}

TEST_F(AccountRoutesTest, BrowserSignInEndToEnd) {
  const std::string url = start_browser_sign_in();
  EXPECT_EQ(opened(), std::vector<std::string>{url});
  EXPECT_TRUE(std::regex_match(url, std::regex(".*/api/auth/google/signin\\?connector_challenge=[0-9a-f]{64}")));
  std::string landing;
  auto page = browse_sign_in(url, &landing);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<h1>You're signed in</h1>"), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_TRUE(logged_in());
  EXPECT_EQ(json_of(get("/api/state"))["user"], ServiceSimulator::demo_user());

  auto again = get(landing, {});
  EXPECT_EQ(again->status, 400);
  EXPECT_NE(again->body.find("This sign-in link is no longer valid. Please try again from the connector."), std::string::npos);
}

TEST_F(AccountRoutesTest, OnlyTheLatestBrowserSignInCompletesAndOnlyTheRightCodeEndsIt) {
  const std::string first = start_browser_sign_in();
  start_browser_sign_in();
  EXPECT_EQ(browse_sign_in(first)->status, 400) << "an earlier start can no longer complete";

  // What any web page can make the user's browser send, as an image's address.
  const std::string last = start_browser_sign_in();
  for (const char* landing : {"/auth/connector?code=not-a-code", "/auth/connector?code=", "/auth/connector"})
    EXPECT_EQ(get(landing, {{"Origin", "https://elsewhere.example"}})->status, 400) << landing;
  EXPECT_FALSE(logged_in());
  std::string landing;
  EXPECT_EQ(browse_sign_in(last, &landing)->status, 200) << "a wrong code spent the pending sign-in";
  EXPECT_TRUE(logged_in());
  EXPECT_EQ(get(landing, {})->status, 400) << "the right code ends it";
}

TEST_F(AccountRoutesTest, BrowserSignInFailures) {
  service_.set_fault(EXCHANGE, ServiceFault::with_status(404, R"({"error":"Not found."})"));
  EXPECT_EQ(json_of(post("/api/login/google/start", "")),
            (Json{{"ok", false},
                  {"error", "Google sign-in isn't available on this site yet. Please sign in with your email and password."},
                  {"code", "google_unsupported"}}));
  service_.set_fault(EXCHANGE, ServiceFault::cut());
  auto r = post("/api/login/google/start", "");
  EXPECT_EQ(r->status, 502);
  EXPECT_EQ(json_of(r)["error"], "Cannot reach " + service_.base_url() + ". Check your internet connection.");
  service_.clear_faults();
  open_succeeds_ = false;
  r = post("/api/login/google/start", "");
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(json_of(r)["error"], "Could not open your browser.");
  EXPECT_EQ(post("/api/login/google/start", "", {})->status, 403) << "behind the local-key gate";

  open_succeeds_ = true;
  const std::string url = start_browser_sign_in();
  service_.set_fault(EXCHANGE, ServiceFault::not_json(200));
  auto page = browse_sign_in(url);
  EXPECT_EQ(page->status, 400);
  EXPECT_NE(page->body.find("Could not reach Ordovan. Check your internet connection."), std::string::npos);
  service_.clear_faults();
  EXPECT_EQ(browse_sign_in(url)->status, 200) << "an exchange out of reach leaves the sign-in pending";
}

TEST_F(AccountRoutesTest, TheSessionReCheckSignsOutOnlyOnARejection) {
  sign_in();
  Refresher& refresher = server_->refresher();
  service_.set_fault(SESSION, ServiceFault::cut());
  clock_->advance(61);
  refresher.run_pass();
  EXPECT_TRUE(logged_in()) << "no answer never signs out";
  const int asked = service_.count_calls(SESSION);
  refresher.run_pass();
  EXPECT_EQ(service_.count_calls(SESSION), asked + 1) << "asks again at the next pass";

  service_.clear_faults();
  refresher.run_pass();
  refresher.run_pass();
  EXPECT_EQ(service_.count_calls(SESSION), asked + 2) << "a confirmed session is not asked again within 60 s";

  service_.revoke_sessions();
  clock_->advance(61);
  refresher.run_pass();
  EXPECT_FALSE(logged_in());
  EXPECT_EQ(store_->token(), "");
}

TEST_F(AccountRoutesTest, ACheckThatFinishesAfterASignOutOrANewSignInStoresNothing) {
  sign_in();
  const std::string first = store_->token();
  service_.set_fault(SESSION, ServiceFault::delay(600));
  int checks_before = service_.count_calls(SESSION);
  auto check = std::async(std::launch::async, [&] { return state_->account().refresh_session(); });
  ASSERT_TRUE(eventually([&] { return service_.count_calls(SESSION) > checks_before; }));  // the check is under way
  EXPECT_EQ(json_of(post("/api/logout", "")), (Json{{"ok", true}}));
  EXPECT_EQ(check.get(), service::SessionCheck::superseded);
  EXPECT_EQ(store_->token(), "") << "the signed-out session must not come back";
  EXPECT_FALSE(logged_in());

  // A rejected old session must not sign out the sign-in that came in meanwhile.
  service_.clear_faults();
  sign_in();
  service_.revoke_sessions();
  service_.set_fault(SESSION, ServiceFault::delay(600));
  checks_before = service_.count_calls(SESSION);
  check = std::async(std::launch::async, [&] { return state_->account().refresh_session(); });
  ASSERT_TRUE(eventually([&] { return service_.count_calls(SESSION) > checks_before; }));
  sign_in();
  const std::string newer = store_->token();
  EXPECT_EQ(check.get(), service::SessionCheck::superseded);
  EXPECT_NE(newer, first);
  EXPECT_EQ(store_->token(), newer);
  EXPECT_TRUE(logged_in());
}

TEST_F(AccountRoutesTest, ContentComesFromMemoryAndKeepsTheLastGoodSlots) {
  const std::string CONTENT = "/api/tally-connector/content";
  Refresher& refresher = server_->refresher();
  EXPECT_EQ(json_of(get("/api/content")), (Json{{"slots", Json::object()}}));
  service_.set_content(Json{{"slots", {{"banner", "<b>New</b> rates from April"}}}});
  refresher.run_pass();
  const Json good{{"slots", {{"banner", "<b>New</b> rates from April"}}}};
  const int fetched = service_.count_calls(CONTENT);
  EXPECT_EQ(json_of(get("/api/content")), good);
  EXPECT_EQ(service_.count_calls(CONTENT), fetched) << "the route itself never fetches";

  service_.set_content(Json{{"slots", Json::array({"a list"})}});
  clock_->advance(30);
  refresher.run_pass();
  EXPECT_EQ(service_.count_calls(CONTENT), fetched) << "not again within 60 s";
  clock_->advance(31);
  refresher.run_pass();
  EXPECT_EQ(json_of(get("/api/content")), good) << "slots that are no object leave the content as it was";
  service_.set_fault(CONTENT, ServiceFault::not_json(503));
  clock_->advance(61);
  refresher.run_pass();
  EXPECT_EQ(json_of(get("/api/content")), good);
  EXPECT_EQ(service_.count_calls(CONTENT), fetched + 2);
}

}  // namespace
}  // namespace ov::bridge::testing
