// The JSON control API and the ovtally-sim program drive the same simulator as the C++ API.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim_client.h"
#include "tools/portable/child_process.h"


namespace ov::sim {
namespace {

using testing::first_text;
using testing::post;

class ControlApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.load_fixture_file(TallySimulator::fixture_path("trading"));
    sim.start(0, 0);
  }

  net::HttpResponse call(const std::string& method, const std::string& path, const Json& body = nullptr) {
    net::HttpRequest request;
    request.method = method;
    request.url = sim.control_base_url() + path;
    if (!body.is_null()) {
      request.body = body.dump();
      request.headers = {{"Content-Type", "application/json"}};
    }
    return net::perform(request);
  }

  Json json(const std::string& method, const std::string& path, const Json& body = nullptr, int status = 200) {
    net::HttpResponse reply = call(method, path, body);
    EXPECT_EQ(reply.status, status) << method << " " << path << ": " << reply.body;
    return Json::parse(reply.body);
  }

  TallySimulator sim;
};

TEST_F(ControlApiTest, StatusAndCompanyAndPeriod) {
  Json status = json("GET", "/status");
  EXPECT_EQ(status["gatewayPort"], sim.port());
  EXPECT_EQ(status["current"], "Sharma & Sons Traders");
  EXPECT_EQ(status["companies"][0]["vouchers"], 100);

  json("POST", "/period", {{"company", "sharma & sons traders"}, {"from", "20240401"}, {"to", "20240630"}});
  Json books = json("GET", "/books?company=Sharma%20%26%20Sons%20Traders");
  EXPECT_EQ(books["period"]["to"], "20240630");
  EXPECT_EQ(books["vouchers"].size(), 100u);

  json("POST", "/company", {{"name", ""}});
  EXPECT_EQ(first_text(post(sim, testing::current_company_request()).body, "RESULT"), "");
  json("POST", "/company", {{"name", "Nobody Ltd"}}, 404);
  json("POST", "/period", {{"company", "Sharma & Sons Traders"}, {"from", "2024-04-01"}, {"to", "20240630"}}, 400);

  json("POST", "/company/loaded", {{"name", "Sharma & Sons Traders"}, {"loaded", false}});
  std::string companies = post(sim, testing::export_request("Collection", "OV_Companies", "", "Company",
                                                            {"<NATIVEMETHOD>Name</NATIVEMETHOD>"}))
                              .body;
  EXPECT_EQ(testing::count_of(companies, "COLLECTION/COMPANY"), 0);
}

TEST_F(ControlApiTest, FaultsAreSetListedAndCleared) {
  json("POST", "/faults", {{"kind", "http_500"}, {"body", "oops"}});
  json("POST", "/faults", {{"kind", "delay"}, {"delayMs", 10}});
  Json faults = json("GET", "/faults");
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(post(sim, testing::current_company_request()).body, "oops");
  json("DELETE", "/faults/http_500");
  EXPECT_EQ(json("GET", "/faults").size(), 1u);
  EXPECT_EQ(post(sim, testing::current_company_request()).status, 200);
  json("DELETE", "/faults");
  EXPECT_TRUE(json("GET", "/faults").empty());
  json("POST", "/faults", {{"kind", "earthquake"}}, 400);
  json("POST", "/faults", {{"kind", "crash_mid_batch"}, {"keepVouchers", 3}});
  EXPECT_EQ(sim.faults().at(0).keep_vouchers, 3);
}

TEST_F(ControlApiTest, RequestLogCountsAndReset) {
  post(sim, testing::current_company_request());
  post(sim, testing::register_request("20240401", "20240430"));
  post(sim, testing::register_request("20240501", "20240531"));
  Json log = json("GET", "/requests");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["kind"], "function");
  EXPECT_EQ(log[1]["id"], "Voucher Register");
  EXPECT_NE(log[2]["body"].get<std::string>().find("20240531"), std::string::npos);
  EXPECT_GT(log[0]["timeMs"].get<long long>(), 0);
  EXPECT_EQ(json("GET", "/requests/count?kind=report")["count"], 2);
  EXPECT_EQ(json("GET", "/requests/count?kind=report&id=Voucher%20Register")["count"], 2);
  EXPECT_EQ(json("GET", "/requests/count?kind=import")["count"], 0);
  json("DELETE", "/requests");
  EXPECT_TRUE(json("GET", "/requests").empty());

  json("POST", "/fixture", {{"name", "empty"}});
  EXPECT_EQ(json("GET", "/status")["current"], "Verma General Stores");
  json("POST", "/fixture", {{"name", "../../etc/passwd"}}, 400);
  json("POST", "/company", {{"name", ""}});
  json("POST", "/faults", {{"kind", "no_answer"}});
  json("POST", "/reset");
  Json status = json("GET", "/status");
  EXPECT_EQ(status["current"], "Verma General Stores");
  EXPECT_TRUE(status["faults"].empty());
  EXPECT_EQ(status["requests"], 0);
}

TEST_F(ControlApiTest, EducationalModeSwitchesFromTheApi) {
  json("POST", "/educational", {{"on", true}});
  std::string reply = post(sim, testing::import_request(
                                    "Vouchers", "", testing::voucher_xml({.date = "20240515", .bank = "HDFC Bank"})))
                          .body;
  EXPECT_NE(reply.find("Educational Mode"), std::string::npos);
  EXPECT_EQ(json("GET", "/status")["educational"], true);
}

// Runs the program with free ports and reads the addresses it prints.
TEST(OvTallySimProgram, PicksFreePortsPrintsThemAndServes) {
  portable::ChildProcess program(OVTALLY_SIM_PATH, {"--port", "0", "--control-port", "0", "--fixture",
                                                  TallySimulator::fixture_path("empty")});
  std::string gateway;
  std::string control;
  while (gateway.empty() || control.empty()) {
    std::optional<std::string> line = program.read_line(std::chrono::seconds(20));
    if (!line) break;
    if (line->rfind("gateway ", 0) == 0) gateway = line->substr(8);
    if (line->rfind("control ", 0) == 0) control = line->substr(8);
  }
  EXPECT_EQ(gateway.rfind("http://127.0.0.1:", 0), 0u) << gateway;
  EXPECT_EQ(control.rfind("http://127.0.0.1:", 0), 0u) << control;

  net::HttpRequest ask;
  ask.method = "POST";
  ask.url = gateway;
  ask.body = testing::current_company_request();
  EXPECT_EQ(first_text(net::perform(ask).body, "RESULT"), "Verma General Stores");
  net::HttpRequest status;
  status.url = control + "/status";
  EXPECT_EQ(Json::parse(net::perform(status).body)["current"], "Verma General Stores");

  EXPECT_EQ(program.stop(), 0) << "a stop request ends the simulator cleanly";
}

}  // namespace
}  // namespace ov::sim
