// The service client against the service simulator: sign-in, session check, upload, list and
// detail, with the service's failures and replies the connector must not trust.
#include <gtest/gtest.h>

#include <set>

#include "app/config.h"
#include "service/addresses.h"
#include "service/saas_client.h"
#include "tools/service_sim/service_sim.h"

namespace ov::service {
namespace {

using sim::ServiceFault;
using sim::ServiceSimulator;

const std::string LOGIN = "/api/auth/login";
const std::string SESSION = "/api/auth/session";
const std::string CONVERT = "/api/hybrid-convert";

class SaasClientTest : public ::testing::Test {
 protected:
  void SetUp() override { sim_.start(0); }
  SaasClient client(Json extra = Json::object()) const {
    Json config{{"effectiveApiBase", sim_.base_url()}};
    for (auto& [k, v] : extra.items()) config[k] = v;
    return SaasClient(config, app::SITE_URL());
  }
  std::string signed_in_token() const {
    return client().login(ServiceSimulator::DEMO_EMAIL, ServiceSimulator::DEMO_PASSWORD).token;
  }
  std::string failure_of(const std::function<void()>& call) const {
    try {
      call();
    } catch (const SaasError& e) {
      return e.what();
    }
    return "(no SaasError)";
  }
  ServiceSimulator sim_;
};

TEST_F(SaasClientTest, SignsInAndSendsTheSessionAsTheOnlyCookie) {
  LoginResult result = client().login(ServiceSimulator::DEMO_EMAIL, ServiceSimulator::DEMO_PASSWORD);
  EXPECT_FALSE(result.token.empty());
  EXPECT_EQ(result.user, ServiceSimulator::demo_user());

  std::optional<Json> session = client().check_session(result.token);
  ASSERT_TRUE(session);
  EXPECT_EQ((*session)["user"], ServiceSimulator::demo_user());
  const sim::ServiceCall check = sim_.calls().back();
  EXPECT_EQ(check.path, SESSION);
  EXPECT_EQ(check.header("Cookie"), "session_token=" + result.token);
}

TEST_F(SaasClientTest, SignInFailuresCarryTheServicesWordsOrTheFixedMessages) {
  struct Case {
    const char* what;
    ServiceFault fault;
    std::string message;
  };
  const Case cases[] = {
      {"refusal with error", ServiceFault::with_status(401, R"({"error":"Account locked."})"), "Account locked."},
      {"empty error, a message", ServiceFault::with_status(403, R"({"error":"","message":"Verify your e-mail."})"),
       "Verify your e-mail."},
      {"HTML refusal", ServiceFault::not_json(500), "Invalid email or password."},
      {"a list is no JSON object", ServiceFault::with_status(400, R"(["Account locked."])"), "Invalid email or password."},
      {"200 without a token", ServiceFault::with_status(200, R"({"user":{}})"),
       "Login succeeded but no session token was returned."},
      {"200 with an empty token", ServiceFault::with_status(200, R"({"sessionToken":""})"),
       "Login succeeded but no session token was returned."},
      {"200 that is no JSON object", ServiceFault::with_status(200, R"("sess-1")"),
       "Unexpected response from " + sim_.base_url() + "."},
      {"a token that would add a header", ServiceFault::with_status(200, R"({"sessionToken":"abc\r\nX-Evil: 1"})"),
       "The service returned a session token the connector cannot use."},
      {"a token that would add a cookie", ServiceFault::with_status(200, R"({"sessionToken":"abc; admin=1"})"),
       "The service returned a session token the connector cannot use."},
      {"a token that is a number", ServiceFault::with_status(200, R"({"sessionToken":12345})"),
       "The service returned a session token the connector cannot use."},
      {"a redirect is not followed", ServiceFault::redirect("/elsewhere"), "Invalid email or password."},
  };
  for (const Case& c : cases) {
    sim_.set_fault(LOGIN, c.fault);
    EXPECT_EQ(failure_of([&] { client().login("a@b.c", "pw"); }), c.message) << c.what;
  }
  sim_.clear_faults();
  EXPECT_EQ(failure_of([&] { client().login(ServiceSimulator::DEMO_EMAIL, "wrong"); }), "Invalid email or password.");

  SaasClient unreachable(Json{{"effectiveApiBase", "http://127.0.0.1:1"}}, app::SITE_URL());
  EXPECT_EQ(failure_of([&] { unreachable.login("a@b.c", "pw"); }),
            "Cannot reach http://127.0.0.1:1. Check your internet connection.");
}

TEST_F(SaasClientTest, ARepliesLengthIsCapped) {
  sim_.set_fault(LOGIN, ServiceFault::with_status(200, R"({"sessionToken":")" + std::string(5000, 'a') + "\"}"));
  SaasClient capped(Json{{"effectiveApiBase", sim_.base_url()}}, app::SITE_URL(), 4096);
  EXPECT_EQ(failure_of([&] { capped.login("a@b.c", "pw"); }),
            "Cannot reach " + sim_.base_url() + ". Check your internet connection.");
}

TEST_F(SaasClientTest, SessionCheckTellsRejectionFromNoAnswer) {
  const std::string token = signed_in_token();
  sim_.set_fault(SESSION, ServiceFault::with_status(403, "{}"));
  EXPECT_FALSE(client().check_session(token));
  sim_.set_fault(SESSION, ServiceFault::with_status(500, "{}"));
  EXPECT_EQ(failure_of([&] { client().check_session(token); }), "Unexpected response from " + sim_.base_url() + " (500).");
  sim_.set_fault(SESSION, ServiceFault::not_json(200));
  EXPECT_EQ(failure_of([&] { client().check_session(token); }), "Unexpected response from " + sim_.base_url() + " (200).");
  sim_.set_fault(SESSION, ServiceFault::cut());
  EXPECT_EQ(failure_of([&] { client().check_session(token); }), "Cannot reach " + sim_.base_url() + ".");
  sim_.clear_faults();
  sim_.revoke_sessions();
  EXPECT_FALSE(client().check_session(token));
}

TEST_F(SaasClientTest, TheConfiguredPathsAreUsedForSignInAndSessionOnly) {
  sim_.set_config(Json{{"loginPath", "/v2/login"}, {"sessionPath", "/v2/me"}});
  SaasClient moved = client(Json{{"loginPath", "/v2/login"}, {"sessionPath", "/v2/me"}});
  const std::string token = moved.login(ServiceSimulator::DEMO_EMAIL, ServiceSimulator::DEMO_PASSWORD).token;
  EXPECT_TRUE(moved.check_session(token));
  moved.conversions(token);
  EXPECT_EQ(sim_.count_calls("/v2/login"), 1);
  EXPECT_EQ(sim_.count_calls("/v2/me"), 1);
  EXPECT_EQ(sim_.count_calls("/api/conversions"), 1);
}

TEST_F(SaasClientTest, UploadSendsOneFilePartWithASafeNameAndARandomBoundary) {
  const std::string token = signed_in_token();
  ConvertReply reply = client().convert(token, "march \"final\"\r\nX-Evil: 1.pdf", "%PDF-1.4 test");
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body.contains("smartData"));
  client().convert(token, "b.pdf", "%PDF-1.4 test");

  std::set<std::string> content_types;
  for (const sim::ServiceCall& call : sim_.calls()) {
    if (call.path != CONVERT) continue;
    content_types.insert(call.header("Content-Type"));
    ASSERT_EQ(call.parts.size(), 1u);
    EXPECT_EQ(call.parts[0].name, "file");
    EXPECT_EQ(call.parts[0].content_type, "application/pdf");
    EXPECT_EQ(call.parts[0].size, 13u);
    EXPECT_EQ(call.header("X-Evil"), "");
  }
  EXPECT_EQ(content_types.size(), 2u) << "the boundary must differ between uploads";
  EXPECT_EQ(sim_.calls()[1].parts[0].filename, "march _final___X-Evil: 1.pdf");
}

TEST_F(SaasClientTest, UploadReturnsTheServicesStatusAndReply) {
  const std::string token = signed_in_token();
  sim_.set_fault(CONVERT, ServiceFault::with_status(413, R"({"error":"File too large."})"));
  ConvertReply reply = client().convert(token, "a.pdf", "x");
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.body, (Json{{"error", "File too large."}}));
  sim_.set_fault(CONVERT, ServiceFault::not_json(502));
  reply = client().convert(token, "a.pdf", "x");
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.body, (Json{{"success", false}, {"error", "Unexpected response from server."}}));
  sim_.set_fault(CONVERT, ServiceFault::cut());
  EXPECT_EQ(failure_of([&] { client().convert(token, "a.pdf", "x"); }),
            "Cannot reach " + sim_.base_url() + ". Check your internet connection.");
}

TEST_F(SaasClientTest, ListAndDetailGiveNothingOnAnyFailure) {
  const std::string token = signed_in_token();
  const long long id = sim_.add_conversion(Json{{"fileName", "a.pdf"}});
  EXPECT_EQ(client().conversions(token)["conversions"].size(), 1u);
  EXPECT_EQ(sim_.calls().back().query, "limit=20&page=1");
  EXPECT_TRUE(client().conversion_detail(token, id));
  EXPECT_FALSE(client().conversion_detail(token, id + 1));
  sim_.set_fault("/api/conversions/" + std::to_string(id), ServiceFault::not_json(200));
  EXPECT_FALSE(client().conversion_detail(token, id));

  SaasClient unreachable(Json{{"effectiveApiBase", "http://127.0.0.1:1"}}, app::SITE_URL());
  EXPECT_EQ(unreachable.conversions(token), (Json{{"conversions", Json::array()}}));
  sim_.set_fault("/api/conversions", ServiceFault::not_json(200));
  EXPECT_EQ(client().conversions(token), (Json{{"conversions", Json::array()}}));
}

TEST(ServiceAddresses, OnlyHttpsOrThisComputerMaySeeAPassword) {
  const std::pair<const char*, bool> cases[] = {
      {"https://ordovan.example.com", true},      {"HTTPS://ordovan.example.com/x", true},
      {"http://127.0.0.1:8790", true},            {"http://localhost/api", true},
      {"http://[::1]:80", true},                  {"http://localhost", true},
      {"http://localhost.example.com", false},    {"http://127.0.0.1.example.com/", false},
      {"http://localhost@evil.example.com", false}, {"http://ordovan.example.com", false},
      {"ftp://localhost", false},                 {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& [url, safe] : cases) EXPECT_EQ(secure_or_local_address(url), safe) << url;
  // A base that is not such an address is never used.
  const std::string fallback = "https://fallback.example.com";
  EXPECT_EQ(SaasClient(Json{{"effectiveApiBase", "http://localhost.example.com"}}, fallback).base(), fallback);
}

TEST(ServiceAddresses, CookieSafeTokens) {
  EXPECT_TRUE(cookie_safe("sess-1-abcDEF_0123.~!"));
  for (const char* bad : {"", "a b", "a;b", "a\r\nb", "a,b", "a\"b", "a\\b", "caf\xC3\xA9"}) EXPECT_FALSE(cookie_safe(bad)) << bad;
  EXPECT_FALSE(cookie_safe(std::string(4097, 'a')));
}

}  // namespace
}  // namespace ov::service
