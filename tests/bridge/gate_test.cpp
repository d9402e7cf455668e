// The request pipeline: preflight answer, local-key gate, security and cross-origin headers.
#include <cctype>

#include "app/config.h"
#include "bridge/frame/gate.h"
#include "bridge/frame/router.h"
#include "bridge_fixture.h"

namespace ov::bridge::testing {
namespace {

const std::string& site() { return environment().allowed_origins.front(); }
const std::string FOREIGN = "https://elsewhere.example.net";

std::string util_upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool has_security_headers(const httplib::Response& r) {
  return r.get_header_value("X-Content-Type-Options") == "nosniff" &&
         r.get_header_value("Referrer-Policy") == "no-referrer" && r.get_header_value("X-Frame-Options") == "DENY";
}

bool has_any_security_header(const httplib::Response& r) {
  return r.has_header("X-Content-Type-Options") || r.has_header("Referrer-Policy") || r.has_header("X-Frame-Options");
}

class GateTest : public BridgeTest {
 protected:
  void add_routes(Routes& routes) override {
    routes.get("/api/test/framed", {.busy = Busy::never()}, [](Call&) { return Reply::ok().header("X-Frame-Options", "SAMEORIGIN"); });
  }

  httplib::Result preflight(const std::string& path, const httplib::Headers& extra) {
    httplib::Headers headers = {{"Access-Control-Request-Method", "POST"}};
    headers.insert(extra.begin(), extra.end());
    return client().Options(path, headers);
  }
};

struct PreflightCase {
  const char* name;
  std::string origin;  // "" sends none
  const char* private_network;
  const char* request_headers;
  bool expect_origin;
  bool expect_private_network;
  const char* expect_allow_headers;
};

TEST_F(GateTest, PreflightsAreAnsweredWithoutKeyOrSecurityHeaders) {
  const PreflightCase cases[] = {
      {"allowed origin asking for private network", site(), "true", "content-type, x-ov-local-key", true, true,
       "content-type, x-ov-local-key"},
      {"foreign origin asking for private network", FOREIGN, "true", nullptr, false, false, "Content-Type"},
      {"allowed origin, no private network", site(), nullptr, nullptr, true, false, "Content-Type"},
      {"allowed origin, private network not exactly true", site(), "TRUE", nullptr, true, false, "Content-Type"},
      {"no origin at all", "", "true", "x-custom", false, false, "x-custom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers h;
    if (!c.origin.empty()) h.emplace("Origin", c.origin);
    if (c.private_network) h.emplace("Access-Control-Request-Private-Network", c.private_network);
    if (c.request_headers) h.emplace("Access-Control-Request-Headers", c.request_headers);
    auto r = preflight("/api/import", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), c.expect_allow_headers);
    EXPECT_EQ(r->get_header_value("Access-Control-Max-Age"), "600");
    EXPECT_EQ(r->get_header_value("Vary"), "Origin");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.expect_origin ? c.origin : "");
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Private-Network"), c.expect_private_network ? "true" : "");
    EXPECT_FALSE(has_any_security_header(*r));
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Credentials"));
  }
}

TEST_F(GateTest, PreflightIsAnsweredOnAnyPath) {
  auto r = preflight("/no/such/file.js", {{"Origin", site()}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), site());
}

TEST_F(GateTest, OptionsWithoutRequestMethodIsNoPreflightAndIsGated) {
  auto r = client().Options("/api/state", httplib::Headers{});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
}

struct GateCase {
  const char* name;
  httplib::Headers headers;
  int status;
  std::string allow_origin;
};

TEST_F(GateTest, GateAdmitsTheKeyOrAnAllowedOriginAndNothingElse) {
  const std::string& k = environment().local_key;
  const GateCase cases[] = {
      {"neither key nor origin", {}, 403, ""},
      {"the key", {{"X-OV-Local-Key", k}}, 200, ""},
      {"wrong key, allowed origin", {{"X-OV-Local-Key", "nope"}, {"Origin", site()}}, 200, site()},
      {"right key, foreign origin", {{"X-OV-Local-Key", k}, {"Origin", FOREIGN}}, 200, ""},
      {"foreign origin only", {{"Origin", FOREIGN}}, 403, ""},
      {"empty key", {{"X-OV-Local-Key", ""}}, 403, ""},
      {"key one character longer", {{"X-OV-Local-Key", k + "A"}}, 403, ""},
      {"key one character shorter", {{"X-OV-Local-Key", k.substr(0, k.size() - 1)}}, 403, ""},
      {"key with last character changed", {{"X-OV-Local-Key", k.substr(0, k.size() - 1) + (k.back() == 'A' ? "B" : "A")}},
       403, ""},
      {"the key sent twice", {{"X-OV-Local-Key", k}, {"X-OV-Local-Key", k}}, 403, ""},
      {"two allowed Origin headers", {{"Origin", site()}, {"Origin", site()}}, 403, ""},
      {"origin with a trailing slash", {{"Origin", site() + "/"}}, 403, ""},
      {"origin in capitals", {{"Origin", util_upper(site())}}, 403, ""},
      {"origin with a path", {{"Origin", site() + "/app"}}, 403, ""},
      {"two Origin headers and the key", {{"X-OV-Local-Key", k}, {"Origin", site()}, {"Origin", FOREIGN}}, 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = get("/api/state", c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.allow_origin);
    if (c.status == 403) {
      EXPECT_EQ(json_of(r), (Json{{"ok", false}, {"error", "Not authorised for this connector."}}));
      EXPECT_FALSE(has_any_security_header(*r));
      EXPECT_FALSE(r->has_header("Vary"));
    } else {
      EXPECT_TRUE(has_security_headers(*r));
      EXPECT_EQ(r->get_header_value("Vary"), c.allow_origin.empty() ? "" : "Origin");
    }
  }
}

TEST_F(GateTest, OpenPathsNeedNoKeyAndCarrySecurityHeaders) {
  for (const char* path : {"/show", "/", "/logo.png", "/assets/app.js"}) {
    SCOPED_TRACE(path);
    auto r = get(path, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(has_security_headers(*r));
  }
}

TEST_F(GateTest, UnknownApiPathIsGatedThenNotFound) {
  auto refused = get("/api/no-such-route", {});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  httplib::Result answers[] = {get("/api/no-such-route"), post("/api/no-such-route", "{}")};
  for (const auto& r : answers) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(json_of(r)["ok"], false);
    EXPECT_TRUE(has_security_headers(*r));
  }
}

TEST_F(GateTest, RouteWithTheWrongMethodIsRefused) {
  auto r = post("/api/state", "{}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 405);
  EXPECT_EQ(json_of(r)["ok"], false);
}

TEST_F(GateTest, SecurityHeadersKeepWhatTheRouteSet) {
  auto r = get("/api/test/framed");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("X-Frame-Options"), "SAMEORIGIN");
  EXPECT_EQ(r->get_header_value_count("X-Frame-Options"), 1u);
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
}

TEST_F(GateTest, RefusedBodyDoesNotPoisonTheNextRequest) {
  httplib::Client c = client();
  c.set_keep_alive(true);
  auto refused = c.Post("/api/recheck", httplib::Headers{}, std::string(100000, 'x'), "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  auto next = c.Get("/api/state", key());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

TEST(ConstantTimeEqual, ComparesWholeTexts) {
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_TRUE(constant_time_equal("", ""));
  EXPECT_FALSE(constant_time_equal("abd", "abc"));
  EXPECT_FALSE(constant_time_equal("ab", "abc"));
  EXPECT_FALSE(constant_time_equal("abcd", "abc"));
  EXPECT_FALSE(constant_time_equal("", "abc"));
  EXPECT_FALSE(constant_time_equal(std::string_view("ab\0", 3), "ab"));
}

}  // namespace
}  // namespace ov::bridge::testing
