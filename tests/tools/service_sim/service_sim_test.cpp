// The service simulator: its routes, faults, call log and control API, over loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>

#include "tools/service_sim/service_sim.h"

namespace ov::sim {
namespace {

using namespace std::chrono_literals;

const std::string CONFIG = "/api/tally-connector/config";
const std::string CONTENT = "/api/tally-connector/content";

class ServiceSimTest : public ::testing::Test {
 protected:
  void SetUp() override { sim_.start(0); }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", sim_.port());
    c.set_read_timeout(5s);
    return c;
  }
  Json get_json(const std::string& path) {
    auto r = client().Get(path);
    EXPECT_TRUE(r);
    return r ? Json::parse(r->body, nullptr, false) : Json();
  }
  ServiceSimulator sim_;
};

TEST_F(ServiceSimTest, ServesTheConfigurationAndContentThatWereSet) {
  EXPECT_EQ(get_json(CONFIG), ServiceSimulator::default_config());
  EXPECT_EQ(get_json(CONTENT), (Json{{"slots", Json::object()}}));
  sim_.set_config(Json{{"minVersion", "5.0"}});
  sim_.set_content(Json{{"slots", {{"banner", "Hello"}}}});
  EXPECT_EQ(get_json(CONFIG), (Json{{"minVersion", "5.0"}}));
  EXPECT_EQ(get_json(CONTENT)["slots"]["banner"], "Hello");
  EXPECT_EQ(sim_.count_calls(CONFIG), 2);
  EXPECT_EQ(sim_.count_calls(CONTENT), 2);
}

TEST_F(ServiceSimTest, FaultsChangeOneRouteOnly) {
  sim_.set_fault(CONFIG, ServiceFault::with_status(503, R"({"error":"down"})"));
  auto r = client().Get(CONFIG);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->body, R"({"error":"down"})");
  EXPECT_EQ(client().Get(CONTENT)->status, 200);

  sim_.set_fault(CONFIG, ServiceFault::not_json());
  r = client().Get(CONFIG);
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(Json::parse(r->body, nullptr, false).is_discarded());

  sim_.set_fault(CONFIG, ServiceFault::redirect("/elsewhere"));
  r = client().Get(CONFIG);
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->get_header_value("Location"), "/elsewhere");

  sim_.clear_fault(CONFIG);
  EXPECT_EQ(client().Get(CONFIG)->status, 200);
}

TEST_F(ServiceSimTest, AHangHoldsTheAnswerUntilCleared) {
  sim_.set_fault(CONFIG, ServiceFault::hang());
  auto answer = std::async(std::launch::async, [this] { return client().Get(CONFIG); });
  EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout);
  sim_.clear_faults();
  auto r = answer.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(ServiceSimTest, StopReleasesAHang) {
  sim_.set_fault(CONFIG, ServiceFault::hang());
  auto answer = std::async(std::launch::async, [this] { return client().Get(CONFIG); });
  std::this_thread::sleep_for(100ms);
  auto stopping = std::chrono::steady_clock::now();
  sim_.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s);
  answer.get();
}

TEST_F(ServiceSimTest, ControlApiDoesWhatTheMethodsDo) {
  auto c = client();
  EXPECT_EQ(c.Post("/_sim/config", R"({"message":"from the control API"})", "application/json")->status, 200);
  EXPECT_EQ(sim_.config(), (Json{{"message", "from the control API"}}));
  EXPECT_EQ(c.Post("/_sim/content", R"({"slots":{"a":1}})", "application/json")->status, 200);
  EXPECT_EQ(sim_.content(), (Json{{"slots", {{"a", 1}}}}));
  EXPECT_EQ(c.Post("/_sim/fault", R"({"path":")" + CONFIG + R"(","kind":"status","status":418})", "application/json")->status,
            200);
  EXPECT_EQ(c.Get(CONFIG)->status, 418);
  EXPECT_EQ(c.Post("/_sim/fault", R"({"path":"/x","kind":"nonsense"})", "application/json")->status, 400);
  EXPECT_EQ(c.Post("/_sim/clear-faults", "", "application/json")->status, 200);
  EXPECT_EQ(c.Get(CONFIG)->status, 200);

  Json calls = Json::parse(c.Get("/_sim/calls")->body);
  ASSERT_EQ(calls.size(), 2u) << "the control API itself is not logged";
  EXPECT_EQ(calls[0]["path"], CONFIG);

  EXPECT_EQ(c.Post("/_sim/reset", "", "application/json")->status, 200);
  EXPECT_EQ(sim_.config(), ServiceSimulator::default_config());
  EXPECT_TRUE(sim_.calls().empty());
}

TEST_F(ServiceSimTest, CallsRecordQueryAndAuthorization) {
  client().Get(CONTENT + "?x=1", httplib::Headers{{"Authorization", "Bearer t"}});
  auto calls = sim_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].query, "x=1");
  EXPECT_EQ(calls[0].authorization, "Bearer t");
}

TEST(ServiceFaultJson, RoundTrips) {
  for (const ServiceFault& f : {ServiceFault::with_status(502, "x"), ServiceFault::not_json(500), ServiceFault::hang(),
                                ServiceFault::redirect("/y")}) {
    ServiceFault back = ServiceFault::from_json(f.to_json());
    EXPECT_EQ(back.kind, f.kind);
    EXPECT_EQ(back.status, f.status);
    EXPECT_EQ(back.body, f.body);
  }
  EXPECT_THROW(ServiceFault::from_json(Json{{"kind", "melt"}}), std::invalid_argument);
}

}  // namespace
}  // namespace ov::sim
