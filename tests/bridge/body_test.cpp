// Declared request bodies: reading JSON text from outside, checking it against the declared
// fields, and the 422 refusals through a real bridge.
#include <chrono>
#include <string>

#include "bridge/frame/body_schema.h"
#include "bridge/frame/json_text.h"
#include "bridge/frame/router.h"
#include "bridge_fixture.h"
#include "tally/tally_error.h"
#include "tally/xml_escape.h"

namespace ov::bridge::testing {
namespace {

using namespace std::chrono_literals;

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJsonText, LoneSurrogateEscapesBecomeWtf8Bytes) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {R"("a\uD800b")", "a\xED\xA0\x80" "b"},
      {R"("\udfff")", "\xED\xBF\xBF"},
      {R"("\uDC00\uD800")", "\xED\xB0\x80\xED\xA0\x80"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},                 // a proper pair stays one character
      {R"("\uD800\u0041")", "\xED\xA0\x80" "A"},
      {R"("\uD800ABCD")", "\xED\xA0\x80" "ABCD"},               // hex digits after the escape stay text
      {R"("\\uD800")", "\\uD800"},                              // an escaped backslash, no escape at all
      {"\"\xEF\xB7\x90 \\uD800\"", "\xEF\xB7\x90 \xED\xA0\x80"},  // a noncharacter in the text is kept
  };
  for (const auto& c : cases) {
    std::string error;
    auto v = parse_json_text(c.text, &error);
    ASSERT_TRUE(v) << c.text << ": " << error;
    EXPECT_EQ(v->get<std::string>(), c.expected) << c.text;
  }
}

TEST(ParseJsonText, LoneSurrogatesInKeysAndNestedValues) {
  auto v = parse_json_text(R"({"k\uD800": ["x\uDBFF", {"n": "\uDC01"}]})");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->contains("k\xED\xA0\x80"));
  EXPECT_EQ((*v)["k\xED\xA0\x80"][0], "x\xED\xAF\xBF");
  EXPECT_EQ((*v)["k\xED\xA0\x80"][1]["n"], "\xED\xB0\x81");
}

TEST(ParseJsonText, EscapeXmlDropsWhatALoneSurrogateBecame) {
  auto v = parse_json_text(R"({"narration": "Tea\uD800 Shop"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(tally::escape_xml((*v)["narration"].get<std::string>()), "Tea Shop");
  EXPECT_EQ(dump_json(*v), R"({"narration":"Tea\ud800 Shop"})") << "written back as it came";
  EXPECT_EQ(dump_json(Json{{"k", "a\xFF" "b"}}), "{\"k\":\"a\xEF\xBF\xBD" "b\"}");
  EXPECT_EQ(dump_json(Json{{"k\xED\xBF\xBF", "\xEF\xB7\x90"}}), "{\"k\\udfff\":\"\xEF\xB7\x90\"}");
}

TEST(ParseJsonText, RefusesWhatIsNotJsonOrTooDeep) {
  for (std::string text : {std::string("{"), std::string("{'a': 1}"), std::string("[1,]"), std::string("\"\xFF\""),
                           std::string("\"\xED\xA0\x80\""), std::string("nul"), nested(MAX_JSON_DEPTH + 1),
                           nested(100000)}) {
    std::string error;
    EXPECT_FALSE(parse_json_text(text, &error)) << text.substr(0, 40);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(parse_json_text(nested(MAX_JSON_DEPTH)));
  EXPECT_TRUE(parse_json_text(R"("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[")"))
      << "brackets inside a text are no nesting";
}

const Body LEDGER_BODY = {
    required("name", Type::text()),
    required("parent", Type::text()),
    optional("newName", Type::text(), ""),
    optional("create", Type::boolean(), false),
};

const Body NESTED_BODY = {
    required("smartData", Type::record({
                              optional("headers", Type::list_of(Type::text()), Json::array()),
                              optional("rows", Type::list_of(Type::list()), Json::array()),
                          })),
    optional("fromDate", Type::text().or_null(), nullptr),
    optional("count", Type::integer(), 0),
    optional("params", Type::object(), Json::object()),
    optional("labels", Type::map_of(Type::text()), Json::object()),
};

Json problems_of(std::string_view text, const Body& body) {
  std::vector<Problem> problems;
  auto record = check_body(text, body, problems);
  EXPECT_EQ(record.has_value(), problems.empty());
  Json out = Json::array();
  for (const auto& p : problems) out.push_back(Json{{"loc", p.loc}, {"type", p.type}});
  return out;
}

TEST(CheckBody, DefaultsAreFilledAndUndeclaredMembersDropped) {
  std::vector<Problem> problems;
  auto record = check_body(R"({"parent": "Bank Accounts", "name": "HDFC", "extra": 1})", LEDGER_BODY, problems);
  ASSERT_TRUE(record) << problems.front().msg;
  EXPECT_EQ(*record, (Json{{"name", "HDFC"}, {"parent", "Bank Accounts"}, {"newName", ""}, {"create", false}}));
}

TEST(CheckBody, ProblemsNameTheirPlace) {
  struct Case {
    const char* name;
    const char* text;
    const Body* body;
    Json problems;
  } cases[] = {
      {"not JSON", "{name:", &LEDGER_BODY, Json::parse(R"([{"loc":["body"],"type":"json_invalid"}])")},
      {"an array", "[]", &LEDGER_BODY, Json::parse(R"([{"loc":["body"],"type":"dict_type"}])")},
      {"empty with required fields", "", &LEDGER_BODY,
       Json::parse(R"([{"loc":["body","name"],"type":"missing"},{"loc":["body","parent"],"type":"missing"}])")},
      {"a number for a text", R"({"name": 5, "parent": "x"})", &LEDGER_BODY,
       Json::parse(R"([{"loc":["body","name"],"type":"string_type"}])")},
      {"a text for a boolean", R"({"name": "a", "parent": "x", "create": "true"})", &LEDGER_BODY,
       Json::parse(R"([{"loc":["body","create"],"type":"bool_type"}])")},
      {"null where no null is allowed", R"({"name": null, "parent": "x"})", &LEDGER_BODY,
       Json::parse(R"([{"loc":["body","name"],"type":"string_type"}])")},
      {"a number among the headers", R"({"smartData": {"headers": ["Date", 3]}})", &NESTED_BODY,
       Json::parse(R"([{"loc":["body","smartData","headers",1],"type":"string_type"}])")},
      {"a row that is no list", R"({"smartData": {"rows": [[1], "x"]}})", &NESTED_BODY,
       Json::parse(R"([{"loc":["body","smartData","rows",1],"type":"list_type"}])")},
      {"a fraction for a whole number", R"({"smartData": {}, "count": 1.5})", &NESTED_BODY,
       Json::parse(R"([{"loc":["body","count"],"type":"int_type"}])")},
      {"a list for a record", R"({"smartData": {}, "params": []})", &NESTED_BODY,
       Json::parse(R"([{"loc":["body","params"],"type":"dict_type"}])")},
      {"a map member of the wrong type", R"({"smartData": {}, "labels": {"a": "x", "b": true}})", &NESTED_BODY,
       Json::parse(R"([{"loc":["body","labels","b"],"type":"string_type"}])")},
  };
  for (const auto& c : cases) EXPECT_EQ(problems_of(c.text, *c.body), c.problems) << c.name;
}

TEST(CheckBody, AcceptsWhatTheTypesAllow) {
  std::vector<Problem> problems;
  auto record = check_body(R"({"smartData": {"rows": [[1, null, "x", {"a": 1}]]}, "fromDate": null, "count": 3.0})",
                           NESTED_BODY, problems);
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["smartData"]["headers"], Json::array());
  EXPECT_EQ((*record)["fromDate"], nullptr);
  EXPECT_TRUE((*record)["count"].is_number_integer());
  EXPECT_EQ((*record)["count"], 3);
}

TEST(CheckBody, ProblemsAreCapped) {
  std::string rows = "[";
  for (int i = 0; i < 1000; ++i) rows += std::string(i ? "," : "") + "1";
  rows += "]";
  std::vector<Problem> problems;
  EXPECT_FALSE(check_body(R"({"smartData": {"headers": )" + rows + "}}", NESTED_BODY, problems));
  EXPECT_EQ(problems.size(), MAX_PROBLEMS);
}

TEST(CheckPathParam, WholeNumbersOnly) {
  for (const char* bad : {"", "x", "1.5", "12a", "99999999999999999999", " 1"}) {
    std::vector<Problem> problems;
    EXPECT_FALSE(check_path_param("cid", bad, Type::integer(), problems)) << bad;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].loc, (Json{"path", "cid"}));
  }
  std::vector<Problem> problems;
  EXPECT_EQ(*check_path_param("cid", "42", Type::integer(), problems), 42);
}

// A test body that keeps the checked JSON as it is, to show what the frame handed over.
struct LedgerEcho {
  Json checked;
  static const Body& schema() { return LEDGER_BODY; }
  static LedgerEcho read(const Json& checked) { return {checked}; }
};

class BodyRouteTest : public BridgeTest {
 protected:
  void add_routes(Routes& routes) override {
    routes.post<LedgerEcho>("/api/test/ledger", {.sign_in = true, .busy = Busy::never()},
                            [](Call&, const LedgerEcho& body) { return Reply::ok(Json{{"body", body.checked}}); });
    routes.get("/api/test/conversion/{cid:int}", {.busy = Busy::never()},
               [](Call& call) { return Reply::ok(Json{{"cid", call.path()["cid"]}}); });
    routes.get("/api/test/tally-failure", {.busy = Busy::never()},
               [](Call&) -> Reply { throw tally::TallyError("Tally is gone.", "connect"); });
    routes.get("/api/test/crash", {.busy = Busy::never()},
               [](Call&) -> Reply { throw std::runtime_error("internal detail"); });
  }
};

TEST_F(BodyRouteTest, MalformedBodiesAre422BeforeTheGuard) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"not JSON", "{\"name\":"},
      {"missing field", R"({"name": "HDFC"})"},
      {"wrong type", R"({"name": "HDFC", "parent": ["Bank Accounts"]})"},
      {"deeply nested", "{\"name\": " + nested(5000) + "}"},
      {"invalid UTF-8", "{\"name\": \"\xC3\x28\", \"parent\": \"x\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = post("/api/test/ledger", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    Json j = json_of(r);
    ASSERT_TRUE(j["detail"].is_array());
    EXPECT_FALSE(j["detail"].empty());
    EXPECT_TRUE(j["detail"][0]["msg"].is_string());
  }
  EXPECT_EQ(post("/api/test/ledger", R"({"name": "HDFC", "parent": "Bank Accounts"})")->status, 401)
      << "a well-formed body reaches the sign-in guard";
}

TEST_F(BodyRouteTest, ALoneSurrogateIsAcceptedNotRefused) {
  EXPECT_TRUE(store_->set_session("tok", Json{{"email", "a@b.example"}}));
  auto r = post("/api/test/ledger", R"({"name": "HD\uD800FC", "parent": "Bank"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find(R"("name":"HD\ud800FC")"), std::string::npos) << r->body;
}

TEST_F(BodyRouteTest, OversizedBodyIsRefusedAndTheServerGoesOn) {
  auto r = post("/api/test/ledger", std::string(65u << 20, ' '));
  if (r) {
    EXPECT_EQ(r->status, 413);  // the server may also close the connection while we send
  }
  auto big_json = post("/api/test/ledger", "{\"name\": \"" + std::string(17u << 20, 'a') + "\", \"parent\": \"x\"}");
  ASSERT_TRUE(big_json);
  EXPECT_EQ(big_json->status, 422);
  auto after = get("/api/state");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(BodyRouteTest, PathParametersAreTyped) {
  EXPECT_EQ(json_of(get("/api/test/conversion/17"))["cid"], 17);
  auto bad = get("/api/test/conversion/abc");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 422);
  EXPECT_EQ(json_of(bad)["detail"][0]["loc"], (Json{"path", "cid"}));
  EXPECT_EQ(get("/api/test/conversion/")->status, 404);
}

TEST_F(BodyRouteTest, FailuresBecomeTheirStatus) {
  auto tally = get("/api/test/tally-failure");
  ASSERT_TRUE(tally);
  EXPECT_EQ(tally->status, 502);
  EXPECT_EQ(json_of(tally), (Json{{"ok", false}, {"error", "Tally is gone."}}));

  auto crash = get("/api/test/crash");
  ASSERT_TRUE(crash);
  EXPECT_EQ(crash->status, 500);
  EXPECT_EQ(json_of(crash)["ok"], false);
  EXPECT_EQ(crash->body.find("internal detail"), std::string::npos) << "internals stay in the log";
}

}  // namespace
}  // namespace ov::bridge::testing
